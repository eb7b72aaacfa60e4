// The main window's outer rectangle on Linux: kWindowWidth x kWindowHeight, frame included, with
// its outer corner centred on the primary screen, whenever a window manager frames the window.
#pragma once

class QWidget;

namespace orvane {

// Places `window`, a top-level window not yet shown, centred on the primary screen with the whole
// size as its client area, and from then on fits it again each time the window manager's frame
// around it changes, however late the window manager reports it. Lasts as long as `window`.
void keep_outer_size_centred(QWidget& window);

}  // namespace orvane
