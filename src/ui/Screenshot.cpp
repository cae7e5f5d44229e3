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

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace

QPixmap screenshotOf(QWidget* window, const QString& what) {
    if (what == QLatin1String("log")) {
        if (auto* button = window->findChild<QPushButton*>(QStringLiteral("btnCommLog"))) {
            button->click();
        }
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
            // The open list is a window of its own below the selector: picture both together.
            QWidget* popup = ports->view()->window();
            const QRect list = popup->geometry();
            const QPoint top = ports->mapToGlobal(QPoint(0, 0));
            QPixmap picture(std::max(list.right(), top.x() + ports->width()) - top.x() + 1,
                            list.bottom() - top.y() + 1);
            picture.fill(Qt::white);
            ports->render(&picture);
            popup->render(&picture, list.topLeft() - top);
            return picture;
        }
    }
    if (what == QLatin1String("box")) {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            for (QAbstractButton* b : box->buttons()) {
                if (box->buttonRole(b) == QMessageBox::ActionRole) b->click();  // details
            }
            settle();
            return box->grab();
        }
    }
    return window->grab();
}

}  // namespace kv
