#include "ui/StatusLine.h"

#include <QFont>
#include <QLabel>
#include <QPalette>

#include "engine/Engine.h"
#include "ui/FormBinder.h"

namespace kv {

namespace {

constexpr int kPortShare = 3;  // the device takes 3/10 of the line, the state the rest
constexpr int kGap = 4;
const char* const kDemoTitle = "  -  DEMO MODE";

}  // namespace

void buildStatusLine(Engine& engine, FormBinder& binder, QWidget* window, QRect at) {
    Form& f = engine.form;
    const int portWidth = at.width() * kPortShare / 10;
    QLabel* port =
        binder.label(f.lblPort, "lblPort", window, {at.x(), at.y(), portWidth - kGap, at.height()});
    QLabel* state = binder.label(f.lblConnection, "lblConnection", window,
                                 {at.x() + portWidth, at.y(), at.width() - portWidth, at.height()});
    for (QLabel* l : {port, state}) {
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        l->setIndent(4);
        l->setAutoFillBackground(true);
    }
    port->setToolTip(QStringLiteral("The serial device the program talks to"));
    QFont bold = state->font();
    bold.setBold(true);
    state->setFont(bold);

    // Labels carry only their text colour; the state's colour is the point of this one.
    binder.addRenderer([&f, state] {
        const QColor back = FormBinder::colour(f.lblConnection.back);
        if (state->palette().color(QPalette::Window) == back) return;
        QPalette pal = state->palette();
        pal.setColor(QPalette::Window, back);
        state->setPalette(pal);
    });

    // The window's own renderer sets the title from the Form first; demo mode adds its mark.
    binder.addRenderer([&engine, window] {
        const QString caption = QString::fromStdString(engine.form.MainForm.caption);
        const QString title = engine.DemoMode ? caption + QString::fromLatin1(kDemoTitle) : caption;
        QWidget* top = window->window();
        if (top->windowTitle() != title) top->setWindowTitle(title);
    });
}

}  // namespace kv
