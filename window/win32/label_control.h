// The window's labels: a control class of its own that paints its caption on one line, left,
// vertically centred, "&" drawn as a mnemonic prefix, in its colour and with the font it was
// given (WM_SETFONT, answered by WM_GETFONT). Its caption is held as the program holds text,
// UTF-8, and drawn through the wide calls; it is also the control's window text, which
// accessibility tools read. It never takes the focus. A label that opens the credit page opens it
// on a left press (the second press of a double click opens nothing).
// The Qt window's counterpart is window/qt/label_widget.cpp.
#pragma once

#include <windows.h>

#include <string>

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
  static void set_colour(HWND label, COLORREF colour);
  // Whether a left press on `label` opens the credit page.
  static void set_opens_credit_page(HWND label, bool opens);

 private:
  static LRESULT CALLBACK proc(HWND, UINT, WPARAM, LPARAM);
};

}  // namespace orvane
