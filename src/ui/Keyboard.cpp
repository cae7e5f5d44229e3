#include "ui/Keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace kv {

namespace {

// The overlay panels whose CANCEL only closes a question or an entry, the topmost first (the
// point editor lies over the graph page). A running download and the calibration's "CANCEL
// Calibration" are left out: a stray Esc must not end a long transfer or discard a calibration.
struct Overlay {
    const char* panel;
    const char* cancel;
};
constexpr Overlay kOverlays[] = {
    {"frmDPAdjust", "butCancelDPAdj"}, {"frmClrCaution", "butCancelClrRec"},
    {"frmSS", "butSScancel"},          {"frmSUF", "butCancelSUF"},
    {"frmUpgrade", "butAbortUpgrade"},
};
// Shown while the image is being sent: then CANCEL would leave the logger without its system.
const char* const kTransferProgress = "UpLdWindow";

// The letter of each mnemonic, as the word of the caption that carries it.
struct Mnemonic {
    const char* objectName;
    const char* word;
};
constexpr Mnemonic kMnemonics[] = {
    {"tab0", "SETUP"},         {"tab1", "RECORDS"},      {"tab2", "CALIBRATION"},
    {"tab3", "AUTO-GAIN"},     {"Command4", "UPDATE"},   {"btnSendAll", "FILE"},
    {"Command6", "Keldervox"}, {"DOWNLOAD", "DOWNLOAD"}, {"butCreateCurve", "View"},
};

// Remembers where the focus was when a panel opened and puts it back when the panel closes.
class FocusReturn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* panel = qobject_cast<QWidget*>(watched);
        if (panel == nullptr) return false;
        if (event->type() == QEvent::Show) {
            QWidget* focus = QApplication::focusWidget();
            if (focus != nullptr && !panel->isAncestorOf(focus)) before_ = focus;
        } else if (event->type() == QEvent::Hide) {
            if (before_ && before_->isVisible() && before_->isEnabled()) {
                before_->setFocus(Qt::OtherFocusReason);
            }
            before_.clear();
        }
        return false;
    }

private:
    QPointer<QWidget> before_;
};

}  // namespace

void installKeyboard(QWidget* content) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), content);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, content, [content] {
        for (const Overlay& o : kOverlays) {
            auto* panel = content->findChild<QWidget*>(QLatin1String(o.panel));
            auto* cancel = content->findChild<QAbstractButton*>(QLatin1String(o.cancel));
            if (panel == nullptr || cancel == nullptr || !panel->isVisible()) continue;
            if (!cancel->isVisible() || !cancel->isEnabled()) continue;
            const auto* transfer = panel->findChild<QWidget*>(QLatin1String(kTransferProgress));
            if (transfer != nullptr && transfer->isVisible()) return;
            cancel->click();
            return;
        }
    });
    for (const Overlay& o : kOverlays) {
        if (auto* panel = content->findChild<QWidget*>(QLatin1String(o.panel))) {
            panel->installEventFilter(new FocusReturn(panel));
        }
    }
}

QString withMnemonic(const QString& objectName, const QString& caption) {
    for (const Mnemonic& m : kMnemonics) {
        if (objectName != QLatin1String(m.objectName)) continue;
        const qsizetype at = caption.indexOf(QLatin1String(m.word));
        if (at < 0) return caption;
        QString marked = caption;
        marked.insert(at, QLatin1Char('&'));
        return marked;
    }
    return caption;
}

}  // namespace kv
