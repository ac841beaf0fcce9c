/*
 * Turns icon names into glyphs, pixmaps and icons drawn from an embedded font. The first request
 * loads the font and its name table from the resources into one shared static object, which later
 * calls reuse. A name is looked up there, drawn as text in the wanted colour and size, and the
 * finished pixmap is cached.
 */
#include "ui/common/material_icons.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>

static void initUiAssets() {
    // Outside any namespace, as the resource initialiser requires.
    Q_INIT_RESOURCE(pdv_ui_assets);
}

namespace {

struct IconFont {
    QString family;
    QHash<QString, char32_t> codepoints;
};

const IconFont& iconFont() {
    static const IconFont font = [] {
        // The resources have to be registered before either of the two paths below can be opened.
        initUiAssets();
        IconFont loaded;
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/pdv/MaterialIcons-Regular.ttf"));
        // A font that failed to load has id -1, which gives an empty list and leaves family empty.
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) loaded.family = families.first();
        QFile list(QStringLiteral(":/pdv/material-icons-codepoints.scss"));
        if (list.open(QIODevice::ReadOnly)) {
            static const QRegularExpression entry(
                QStringLiteral("^\\s*\"([a-z0-9_]+)\":\\s*([0-9a-f]+),?\\s*$"));
            for (const QByteArray& line : list.readAll().split('\n')) {
                // A line such as "add": e145, stores add with 0xE145; lines of another shape are
                // skipped.
                const QRegularExpressionMatch match = entry.match(QString::fromLatin1(line));
                if (match.hasMatch())
                    loaded.codepoints.insert(match.captured(1), match.captured(2).toUInt(nullptr, 16));
            }
        }
        return loaded;
    }();
    return font;
}

}  // namespace

QString materialIconFamily() {
    return iconFont().family;
}

QFont materialIconFont(qreal pixelSize) {
    QFont font(materialIconFamily());
    // Font pixel sizes must be above zero: 17.6 becomes 18, and 0.2 becomes 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    // Keeps Qt from taking a missing glyph from some other font.
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString materialIcon(QStringView name) {
    const auto found = iconFont().codepoints.constFind(name.toString());
    if (found == iconFont().codepoints.constEnd()) return {};
    const char32_t codepoint = *found;
    return QString::fromUcs4(&codepoint, 1);
}

QPixmap materialIconPixmap(QStringView name, const QColor& color, int pixelSize, qreal devicePixelRatio) {
    // Screens rebuild their rows often and use a few dozen icons in all: draw each once. Pixmaps
    // live on the screen's thread only, so the cache needs no lock.
    static QHash<QString, QPixmap> drawn;
    // Black "add" at size 20 and ratio 2 gives the key add/ff000000/20/2. Each input that changes
    // the drawing has to be part of it.
    const QString key = name.toString() + QLatin1Char('/') + QString::number(color.rgba(), 16) + QLatin1Char('/') +
                        QString::number(pixelSize) + QLatin1Char('/') + QString::number(devicePixelRatio);
    if (const auto known = drawn.constFind(key); known != drawn.cend()) return *known;
    // Size 20 at ratio 2 allocates 40 x 40 pixels, while the painting below still uses 20 x 20
    // logical units.
    QPixmap pixmap(QSize(pixelSize, pixelSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(materialIconFont(pixelSize));
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, pixelSize, pixelSize), Qt::AlignCenter, materialIcon(name));
    painter.end();
    drawn.insert(key, pixmap);
    return pixmap;
}

QIcon materialIconImage(QStringView name, const QColor& color, int pixelSize) {
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) icon.addPixmap(materialIconPixmap(name, color, pixelSize, ratio));
    return icon;
}
