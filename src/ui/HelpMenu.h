#pragma once

#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace kv {

class Engine;

// The "Log" button (the communication log window) and the "Help" menu ("User guide",
// "Communication log", "Calibration history...", "Upgrade Firmware...", "About") in the
// window's top row. `upgradeFirmware` runs the menu's "Upgrade Firmware..." as a user action;
// `openHistory` opens the History window.
void buildHelpButtons(Engine& engine, QWidget* window, QRect logAt, QRect helpAt,
                      std::function<void()> upgradeFirmware, std::function<void()> openHistory);

// The user's part of the README (between its user-guide marks), readable offline; the whole
// file when the marks are missing, a short notice when the file is not built in.
QString userGuideMarkdown();
// The user's part of a README's text: between the marks, or all of it without them.
QString userGuideOf(const QString& readme);
// Program version, Qt version and licence.
QString aboutText();

}  // namespace kv
