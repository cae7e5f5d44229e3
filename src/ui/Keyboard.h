#pragma once

#include <QString>

class QWidget;

namespace kv {

// The window's keyboard: Esc does what the visible overlay panel's CANCEL does, and a panel
// that closes gives the focus back to where it was before it opened (the point editor over the
// graph, the settings panels, the upgrade notice). Install once, on the window's content.
void installKeyboard(QWidget* content);

// A caption with its keyboard mnemonic (Alt+letter) for the control of that object name or
// tab ("tab0".."tab3"); the caption unchanged where the control has none.
QString withMnemonic(const QString& objectName, const QString& caption);

}  // namespace kv
