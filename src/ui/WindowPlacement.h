#pragma once

class QWidget;

namespace kv {

// Centres a top-level window over `over` (its owner), or on the screen without one, and keeps it
// inside the screen's available area: a window opened at the screen's corner, or half off a
// small screen, looks like a fault.
void placeCentred(QWidget* window, const QWidget* over);

}  // namespace kv
