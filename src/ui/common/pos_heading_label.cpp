/*
 * Makes a wrapping label announce itself to screen readers as a heading, through an accessibility
 * factory that the constructor registers.
 */
#include "ui/common/pos_heading_label.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface* headingFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("PosHeadingLabel")) {
        auto* heading = static_cast<PosHeadingLabel*>(object);
        return new QAccessibleWidget(heading, QAccessible::Heading, heading->text());
    }
    // Null passes the object on to Qt's other factories.
    return nullptr;
}

// The static's initialiser runs once, so many headings still register one factory.
void ensureHeadingFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace

PosHeadingLabel::PosHeadingLabel(const QString& text, QWidget* parent) : UserTextLabel(text, Fit::wrap, parent) {
    ensureHeadingFactory();
    setAccessibleName(text);
}
