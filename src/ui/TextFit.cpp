#include "ui/TextFit.h"

#include <QAbstractButton>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace kv {

namespace {

constexpr int kGap = 2;               // pixels kept free before a neighbour
constexpr int kFrameInset = 6;        // a frame's border and its margin, kept free inside it
constexpr qreal kMinPointSize = 6.0;  // smaller than this is no longer readable
// Properties remembered on each control: its own width and font before any fitting, and the
// caption and font it was last fitted for.
const char* const kOwnWidth = "kvFitOwnWidth";
const char* const kOwnFont = "kvFitOwnFont";
const char* const kFittedFor = "kvFitFittedFor";

QString captionOf(const QWidget* w) {
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    return {};
}

// How far to the right `w` may grow: its parent's edge or the nearest neighbour on its row.
int roomTo(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    int limit = parent ? parent->width() : w->x() + w->width();
    // A control grown over its frame's border looks broken.
    if (qobject_cast<const QGroupBox*>(parent) != nullptr) limit -= kFrameInset;
    const QRect own = w->geometry();
    for (const QObject* o : parent ? parent->children() : QObjectList{}) {
        const auto* s = qobject_cast<const QWidget*>(o);
        if (!s || s == w || s->isWindow()) continue;
        const QRect r = s->geometry();
        const bool sameRow = r.top() < own.bottom() && r.bottom() > own.top();
        if (sameRow && r.left() >= own.right()) limit = std::min(limit, r.left() - kGap);
    }
    return limit - w->x();
}

void fit(QWidget* w) {
    const QString text = captionOf(w);
    const QString key = text + QLatin1Char('\x1f') + w->font().toString();
    if (w->property(kFittedFor).toString() == key) return;

    // Start again from the control as it was built.
    if (!w->property(kOwnWidth).isValid()) {
        w->setProperty(kOwnWidth, w->width());
        w->setProperty(kOwnFont, w->font());
    }
    const int ownWidth = w->property(kOwnWidth).toInt();
    const QFont ownFont = w->property(kOwnFont).value<QFont>();
    if (w->font() != ownFont) w->setFont(ownFont);
    if (w->width() != ownWidth) w->resize(ownWidth, w->height());

    const auto* label = qobject_cast<const QLabel*>(w);
    const bool multiLine = text.contains(QLatin1Char('\n')) || (label && label->wordWrap());
    const int wanted = w->sizeHint().width();
    if (!text.isEmpty() && !multiLine && wanted > ownWidth) {
        const int width = std::max(ownWidth, std::min(wanted, roomTo(w)));
        w->resize(width, w->height());
        if (wanted > width && ownFont.pointSizeF() > 0) {
            QFont smaller = ownFont;
            // Width grows with the font size; the frame and indicator do not, so aim a bit low.
            qreal size = ownFont.pointSizeF() * width / wanted;
            for (; size >= kMinPointSize; size -= 0.5) {
                smaller.setPointSizeF(size);
                w->setFont(smaller);
                if (w->sizeHint().width() <= width) break;
            }
        }
    }
    // Measured against the font it now has: a later pass finds nothing to do.
    w->setProperty(kFittedFor, text + QLatin1Char('\x1f') + w->font().toString());
}

}  // namespace

void setFittedWidth(QWidget* control, int width) {
    control->setProperty(kOwnWidth, width);
    control->setProperty(kFittedFor, QVariant());
    control->resize(width, control->height());
}

void fitCaptions(QWidget* root) {
    // Only the window's own fixed-place controls: dialogs lay themselves out, and the tab bar
    // scrolls its tabs.
    const QWidget* window = root->window();
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (b->window() != window || b->parentWidget()->inherits("QTabBar")) continue;
        fit(b);
    }
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (l->window() != window) continue;
        fit(l);
    }
}

}  // namespace kv
