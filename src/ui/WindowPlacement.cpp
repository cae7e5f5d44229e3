/*
 * Centres the window on its owner's visible frame, or else on the available area of the owner's or
 * primary screen, then clamps the top-left point so the window starts inside that area.
 */
#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kv {

void placeCentred(QWidget* window, const QWidget* over) {
    const QScreen* screen = over != nullptr ? over->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QRect target = over != nullptr && over->isVisible() ? over->frameGeometry() : area;
    QPoint topLeft = target.center() - window->rect().center();
    // A window wider than the area is pinned to its left edge.
    topLeft.setX(std::clamp(topLeft.x(), area.left(),
                            std::max(area.left(), area.right() - window->width())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(),
                            std::max(area.top(), area.bottom() - window->height())));
    window->move(topLeft);
}

}  // namespace kv
