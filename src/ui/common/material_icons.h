#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringView>

// Family of the embedded Material Icons font, loaded on first use; empty when it failed to load.
QString materialIconFamily();
QFont materialIconFont(qreal pixelSize);
// The glyph of a Material icon by its name ("point_of_sale", "add"); empty for an unknown name.
QString materialIcon(QStringView name);
QPixmap materialIconPixmap(QStringView name, const QColor& color, int pixelSize,
                           qreal devicePixelRatio = 1.0);
QIcon materialIconImage(QStringView name, const QColor& color, int pixelSize = 20);
