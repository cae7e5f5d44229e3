#pragma once

#include <QRect>

class QWidget;

namespace kv {

class Engine;
class FormBinder;

// The status line along the bottom of the window: the device in use (`lblPort`) and the state
// of the connection (`lblConnection`). In demo mode the window's title says so too.
void buildStatusLine(Engine& engine, FormBinder& binder, QWidget* window, QRect at);

}  // namespace kv
