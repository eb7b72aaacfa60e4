// The window's labels: a control class of its own that paints its caption on one line, left,
// vertically centred, "&" drawn as a mnemonic prefix, in a colour that reads against the face
// colour in any theme and with the font it was given (WM_SETFONT, answered by WM_GETFONT). Its
// caption is held as the program holds text, UTF-8, and drawn through the wide calls; it is also
// the control's window text. It never takes the focus. A label that opens the credit page opens it
// on a left press (the second press of a double click opens nothing).
//
// Accessibility tools reach a label's client object (WM_GETOBJECT, OBJID_CLIENT): static text,
// named by what the label holds and then its caption ("原始目录：D:\照片"), or by its caption
// alone for a label that was given no such words. A change of the caption is announced as a change
// of that name (EVENT_OBJECT_NAMECHANGE).
// The Qt window's counterpart is window/qt/label_widget.cpp.
#pragma once

#include <windows.h>

#include <string>

#include "window/contract/contrast.h"

namespace orvane {

class LabelControl {
 public:
  // The class's name, a Unicode class.
  static constexpr const wchar_t* kClass = L"OrvaneLabel";

  // Registers the class for `instance`; labels are then made with CreateWindowExW(kClass).
  static void register_class(HINSTANCE instance);

  // The caption of the label `label`, as last set (the text it was created with at first).
  static const std::string& caption(HWND label);
  static void set_caption(HWND label, const std::string& text);

  // The colours the label's text is drawn in: `table` (the control table's colour) in a light
  // theme, and the system colour `theme_index` (GetSysColor: COLOR_BTNTEXT for a label,
  // COLOR_HOTLIGHT for a link) where high contrast is on or the face colour is dark; either way
  // the one text_colour() gives. Colours are read at every paint: a label repainted after a
  // change of the system's colours draws in the new ones.
  static void set_colours(HWND label, Rgb table, int theme_index);
  // The colour the label draws its text in now, over the face colour (COLOR_BTNFACE).
  static Rgb text_colour(HWND label);

  // What the label holds, in the words assistive technology reads before its caption, and the
  // words read in place of an empty caption (UTF-8). Without them (the default) its accessible
  // name is its caption alone.
  static void set_holds(HWND label, const std::string& holds, const std::string& empty_word);
  // The name its accessible object gives (UTF-8).
  static std::string accessible_name(HWND label);

  // Whether a left press on `label` opens the credit page.
  static void set_opens_credit_page(HWND label, bool opens);

 private:
  static LRESULT CALLBACK proc(HWND, UINT, WPARAM, LPARAM);
};

// Whether the system asks for its high-contrast colours (SPI_GETHIGHCONTRAST, HCF_HIGHCONTRASTON).
bool high_contrast_on();

// The colour of a text whose table colour is `table` and whose theme colour is `theme`, over
// `face`: the table's in a light theme; where `themed` (high contrast on) or `face` is dark, the
// theme's; through readable_text_colour() either way, so that it reads at least kMinimumContrast.
Rgb themed_text_colour(Rgb table, Rgb theme, Rgb face, bool themed);

Rgb rgb_of(COLORREF c);
COLORREF colorref_of(Rgb c);

}  // namespace orvane
