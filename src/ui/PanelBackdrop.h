#pragma once

class QWidget;

namespace kv {

// An overlay panel (saving or loading settings, the upgrade notice, the deletion question) is
// smaller than the tab it lies on. While it shows, a plain sheet of the tab's colour covers the
// rest of the tab, so that the frames behind it do not show through around it and cannot be
// mistaken for live controls.
void coverTabBehind(QWidget* panel);

}  // namespace kv
