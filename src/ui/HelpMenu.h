#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace kv {

class Engine;

// The "Log" button (the communication log window) and the "Help" menu ("User guide", "About")
// in the window's top row.
void buildHelpButtons(Engine& engine, QWidget* window, QRect logAt, QRect helpAt);

// The user's part of the README (between its user-guide marks), readable offline; the whole
// file when the marks are missing, a short notice when the file is not built in.
QString userGuideMarkdown();
// Program version, Qt version and licence.
QString aboutText();

}  // namespace kv
