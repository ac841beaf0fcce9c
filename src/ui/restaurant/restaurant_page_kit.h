#pragma once

// Pieces shared by the restaurant's service pages (orders, menu, summary).

#include "ui/common/management_parts.h"
#include "ui/common/paged_rows.h"

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace restaurant_kit {

QScrollArea* scrolling(QWidget* content);
QLabel* mutedLine(const QString& text);
// A tappable list row: icon, title over subtitle, and an element at the end.
QPushButton* listRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* trailing);
QFrame* divider();
QLabel* sectionHeading(const QString& text);
QVBoxLayout* pageLayout(QWidget* page);

}  // namespace restaurant_kit
