#pragma once

#include <QPixmap>
#include <QString>

class QWidget;

namespace kv {

// A picture for documentation and checks (`keldervox --screenshot FILE --screenshot-of WHAT`):
// "window" (the default), "log" (the communication log window), "ports" (the port selector's
// list, opened), or "box" (the message box on screen, its details unfolded).
QPixmap screenshotOf(QWidget* window, const QString& what);

}  // namespace kv
