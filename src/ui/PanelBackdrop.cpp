/*
 * Hides the rest of a tab while one of its overlay panels shows. `coverTabBehind` makes a sheet
 * widget on the panel's parent, sized to that parent, and hangs a `Backdrop` event filter on the
 * panel. Each time the panel shows, the filter resizes the sheet, shows it and stacks it just
 * under the panel; each time the panel hides, the filter hides the sheet. A null panel, or one
 * without a parent, is left alone.
 */
#include "ui/PanelBackdrop.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace kv {

namespace {

class Backdrop : public QObject {
public:
    // The filter is a child of the panel and is deleted with it; the sheet is held through a
    // QPointer, so once the sheet is gone every event passes untouched.
    Backdrop(QWidget* panel, QWidget* sheet) : QObject(panel), sheet_(sheet) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* panel = qobject_cast<QWidget*>(watched);
        if (panel == nullptr || !sheet_) return false;
        if (event->type() == QEvent::Show) {
            // Sized again on every show, since the tab may have changed size since the sheet was
            // made.
            sheet_->setGeometry(sheet_->parentWidget()->rect());
            sheet_->show();
            sheet_->stackUnder(panel);
        } else if (event->type() == QEvent::Hide) {
            sheet_->hide();
        }
        // False lets the panel handle its own show and hide as usual.
        return false;
    }

private:
    QPointer<QWidget> sheet_;
};

}  // namespace

void coverTabBehind(QWidget* panel) {
    QWidget* tab = panel != nullptr ? panel->parentWidget() : nullptr;
    if (tab == nullptr) return;
    auto* sheet = new QWidget(tab);
    sheet->setObjectName(panel->objectName() + QStringLiteral("Backdrop"));
    sheet->setAutoFillBackground(true);
    sheet->setGeometry(tab->rect());
    // The sheet only hides what is behind; clicks on it go nowhere.
    sheet->setVisible(panel->isVisible());
    // Stacked now only if already showing; later shows are stacked by the filter.
    if (panel->isVisible()) sheet->stackUnder(panel);
    panel->installEventFilter(new Backdrop(panel, sheet));
}

}  // namespace kv
