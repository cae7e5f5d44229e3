#pragma once

class QWidget;

namespace kv {

// Keeps every caption of the window whole at the user's font and scale factor. The controls are
// placed at fixed positions made for a 8 pt font; with a larger font (12 pt, a scale factor of
// 1.5) a caption may not fit. A button, option, check box or label whose caption is too wide
// grows to the right as far as its parent allows without reaching a neighbour; what still does
// not fit is drawn in a smaller font. Captions are never changed. Cheap when nothing changed:
// a control is measured again only when its caption or the font changed.
void fitCaptions(QWidget* root);

// For a control whose width the window changes while it runs (the status line's state when a
// notice shares the line): the width the next fitCaptions() starts from.
void setFittedWidth(QWidget* control, int width);

}  // namespace kv
