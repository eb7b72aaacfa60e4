// Which window system the Linux program draws on, chosen before Qt starts: a Wayland compositor
// natively where one is reachable and Qt's Wayland platform is installed, else an X server (which
// in a Wayland session is XWayland).
#pragma once

#include <string>

namespace orvane {

struct DisplayChoice {
  enum class Path {
    wayland,  // natively on a Wayland compositor
    x11,      // on an X server: a desktop's own, or XWayland
    other,    // what the user named in QT_QPA_PLATFORM (offscreen, vnc, ...), left to Qt
    none,     // no display reachable: the window cannot be created
  };
  Path path = Path::none;
  // Wayland only: the compositor draws the window's frame (it offers xdg-decoration, as KWin and
  // sway do). Where it does not (weston, mutter), the window draws a caption of its own.
  bool compositor_decorates = false;
  // Path::none only: why, in a line for stderr.
  std::string why_none;
};

// Chooses the window system and tells Qt through QT_QPA_PLATFORM; call it before the
// QApplication is made. The platforms tried, in order, are those the user named in
// QT_QPA_PLATFORM, else "wayland;xcb":
// - wayland, when WAYLAND_DISPLAY names a compositor that accepts a connection and Qt's Wayland
//   platform plugin (Debian's qt6-wayland) is installed;
// - xcb, when DISPLAY names an X server that accepts a connection;
// - any other platform named (offscreen, vnc, ...) is left to Qt.
// When none is reachable the path is none, and why_none says so.
// On the Wayland path Qt's own title bar (which offers minimise and maximise) is turned off
// (QT_WAYLAND_DISABLE_WINDOWDECORATION); the compositor's frame, or the window's own caption,
// takes its place.
DisplayChoice choose_display();

// Gives the variables choose_display() set back their former values (or unsets them), so that the
// programs started from the window (the browser the credit line opens) choose for themselves, and
// closes the connection that found an X server reachable (held until then: an X server whose last
// client leaves resets, and would refuse Qt meanwhile). Call it once Qt has read the variables
// and connected: after the QApplication is made and the first window is shown.
void restore_environment();

// Tells the window how it is framed; `choice` is what choose_display() returned. Until it is
// called, and in the tests, the window draws no caption of its own.
void remember_display_choice(const DisplayChoice& choice);

// True when the window draws its own caption: natively on Wayland, under a compositor that does
// not decorate.
bool window_draws_own_caption();

}  // namespace orvane
