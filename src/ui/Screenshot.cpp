/*
 * Makes a picture of the main window or of one part of it, chosen by a keyword: the log window
 * after its button is clicked, the port selector with its open list, or the active message box
 * with its action buttons clicked. An unknown keyword, or a part that cannot be found, falls
 * through to a grab of the whole window. Between the action and the grab, settle pumps events so
 * the picture shows the result.
 */
#include "ui/Screenshot.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "ui/CommLogWindow.h"

namespace kv {

namespace {

// Several passes let a click, an opened popup or a refresh reach the screen before the grab, since
// events posted during one pass may still be queued after it.
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace

QPixmap screenshotOf(QWidget* window, const QString& what) {
    if (what == QLatin1String("log")) {
        if (auto* button = window->findChild<QPushButton*>(QStringLiteral("btnCommLog"))) {
            button->click();
        }
        // The log window is looked for after the click, so one that the click creates is also
        // found.
        if (auto* log = window->findChild<CommLogWindow*>()) {
            settle();
            log->refresh();
            return log->grab();
        }
    }
    if (what == QLatin1String("ports")) {
        if (auto* ports = window->findChild<QComboBox*>(QStringLiteral("cmbPort"))) {
            ports->showPopup();
            settle();
            // The open list is a window of its own near the selector: picture both together.
            QWidget* popup = ports->view()->window();
            const QRect list = popup->geometry();
            const QRect own(ports->mapToGlobal(QPoint(0, 0)), ports->size());
            // The picture spans both rectangles, and each widget is drawn at its offset from their
            // common corner. Example: a selector at (100,200) sized 150×26 and a list at (100,226)
            // sized 150×120 give (100,200) 150×146, with the selector drawn at (0,0) and the list
            // at (0,26).
            const QRect both = list.united(own);
            QPixmap picture(both.size());
            picture.fill(Qt::white);
            ports->render(&picture, own.topLeft() - both.topLeft());
            popup->render(&picture, list.topLeft() - both.topLeft());
            return picture;
        }
    }
    if (what == QLatin1String("box")) {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            for (QAbstractButton* b : box->buttons()) {
                // Every action-role button is clicked, not only the first one found.
                if (box->buttonRole(b) == QMessageBox::ActionRole) b->click();  // details
            }
            settle();
            return box->grab();
        }
    }
    return window->grab();
}

}  // namespace kv
