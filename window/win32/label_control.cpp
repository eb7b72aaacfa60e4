/*
 * A Win32 label control that keeps each window's state in a heap LabelData, attached through
 * GWLP_USERDATA at WM_NCCREATE and freed at WM_NCDESTROY. The static setters write into that data
 * and then invalidate the label or announce a name change. The window procedure reads the same
 * data to paint, to answer font and accessibility queries and to open the credit page on a press.
 * The text colour is worked out again at every paint from the system colours and the high-contrast
 * setting, so a theme change needs only a repaint. Each accessor returns a default for a window
 * that has no data.
 */
#include "window/win32/label_control.h"

#include <shellapi.h>

#include "platform/wide_text_win32.h"
#include "window/contract/credit_page.h"
#include "window/win32/accessible_object.h"

namespace orvane {
namespace {

// What each label keeps: its caption, its colours, what it holds and the font it draws with.
struct LabelData {
  std::string caption;
  Rgb table = kLabelColour;
  int theme_index = COLOR_BTNTEXT;
  std::string holds, empty_word;
  HFONT font = nullptr;
  bool credit = false;
};

// Null before WM_NCCREATE has run and after WM_NCDESTROY, so every caller checks the result.
LabelData* label_data(HWND label) {
  return reinterpret_cast<LabelData*>(::GetWindowLongPtrW(label, GWLP_USERDATA));
}

Rgb colour_of(const LabelData& d) {
  return themed_text_colour(d.table, rgb_of(::GetSysColor(d.theme_index)),
                            rgb_of(::GetSysColor(COLOR_BTNFACE)), high_contrast_on());
}

// Fills the label with the face colour and draws its caption on one line.
void paint(HWND label, HDC dc, const LabelData* d) {
  RECT r;
  ::GetClientRect(label, &r);
  ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
  // With no data, as for a message outside the window's life, only the background is filled.
  if (!d) return;
  // The previous font is kept only when one is selected here, so the restore below runs only in
  // that case.
  HGDIOBJ old = d->font ? ::SelectObject(dc, d->font) : nullptr;
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, colorref_of(colour_of(*d)));
  const std::wstring caption = wide_from_utf8(d->caption);
  ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &r,
              DT_NOCLIP | DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  if (old) ::SelectObject(dc, old);
}

// Returned by reference from caption() for a window without data, so it has to outlive every
// caller.
const std::string kNoCaption;

}  // namespace

bool high_contrast_on() {
  HIGHCONTRASTW hc{};
  hc.cbSize = sizeof hc;
  return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) &&
         (hc.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

Rgb themed_text_colour(Rgb table, Rgb theme, Rgb face, bool themed) {
  constexpr Rgb black{0, 0, 0}, white{255, 255, 255};
  // The face counts as dark when white contrasts with it more than black does; for a face of
  // (30,30,30), white wins and the theme colour is used.
  const bool dark = contrast_ratio(white, face) > contrast_ratio(black, face);
  return readable_text_colour(themed || dark ? theme : table, theme, face);
}

Rgb rgb_of(COLORREF c) {
  return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

COLORREF colorref_of(Rgb c) {
  return RGB(c.red, c.green, c.blue);
}

void LabelControl::register_class(HINSTANCE instance) {
  WNDCLASSEXW label{};
  label.cbSize = sizeof(label);
  label.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  label.lpfnWndProc = &LabelControl::proc;
  label.hInstance = instance;
  label.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW, wide
  label.lpszClassName = kClass;
  ::RegisterClassExW(&label);
}

const std::string& LabelControl::caption(HWND label) {
  const LabelData* d = label_data(label);
  return d ? d->caption : kNoCaption;
}

void LabelControl::set_caption(HWND label, const std::string& text) {
  // The data is updated only when it exists, but the window text, repaint and event go out either
  // way.
  if (LabelData* d = label_data(label)) d->caption = text;
  // Also its window text, which WM_GETTEXT reads.
  ::SetWindowTextW(label, wide_from_utf8(text).c_str());
  ::InvalidateRect(label, nullptr, FALSE);
  ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, label, OBJID_CLIENT, CHILDID_SELF);
}

void LabelControl::set_colours(HWND label, Rgb table, int theme_index) {
  if (LabelData* d = label_data(label)) {
    d->table = table;
    d->theme_index = theme_index;
  }
  ::InvalidateRect(label, nullptr, FALSE);
}

Rgb LabelControl::text_colour(HWND label) {
  const LabelData* d = label_data(label);
  return d ? colour_of(*d) : kLabelColour;
}

void LabelControl::set_holds(HWND label, const std::string& holds, const std::string& empty_word) {
  if (LabelData* d = label_data(label)) {
    d->holds = holds;
    d->empty_word = empty_word;
  }
  ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, label, OBJID_CLIENT, CHILDID_SELF);
}

std::string LabelControl::accessible_name(HWND label) {
  const LabelData* d = label_data(label);
  if (!d) return {};
  if (d->holds.empty()) return d->caption;
  // Holds "原始目录" with an empty caption gives "原始目录：" followed by empty_word; the separator is a
  // full-width colon.
  return d->holds + "：" + (d->caption.empty() ? d->empty_word : d->caption);
}

void LabelControl::set_opens_credit_page(HWND label, bool opens) {
  if (LabelData* d = label_data(label)) d->credit = opens;
}

LRESULT CALLBACK LabelControl::proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  LabelData* d = label_data(h);
  switch (m) {
    case WM_NCCREATE: {
      // Owned through GWLP_USERDATA until WM_NCDESTROY. The break lets DefWindowProcW answer, so
      // that creation goes on.
      auto* data = new LabelData;
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lp);
      if (create->lpszName) data->caption = utf8_from(create->lpszName);
      ::SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
      break;
    }
    case WM_NCDESTROY:
      // The pointer is cleared next so that any later message finds no data rather than freed
      // memory.
      delete d;
      ::SetWindowLongPtrW(h, GWLP_USERDATA, 0);
      break;
    case WM_SETFONT:
      if (d) d->font = reinterpret_cast<HFONT>(wp);
      // The low word of lp is the caller's redraw flag; without it the new font shows at the next
      // paint.
      if (LOWORD(lp)) ::InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      // The font it was given and draws with, as the system's controls answer.
      return reinterpret_cast<LRESULT>(d ? d->font : nullptr);
    case WM_GETOBJECT:
      // The lambda reads the name at each query, so it follows later caption and holds changes; a
      // query it does not answer falls through to DefWindowProcW.
      if (const auto object = answer_get_object(
              h, wp, lp, {[h] { return LabelControl::accessible_name(h); }, true}))
        return *object;
      break;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
      ::InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      // The background is not erased here because paint() fills the whole client area itself,
      // which avoids a second fill.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(h, &ps);
      paint(h, dc, d);
      ::EndPaint(h, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      // Draws into the DC passed in wp, so a parent can print the label without a WM_PAINT.
      paint(h, reinterpret_cast<HDC>(wp), d);
      return 0;
    case WM_LBUTTONDOWN:
      // The page that ships beside the program; without it there is nothing to open.
      if (d && d->credit) {
        if (const auto page = credit_page())
          ::ShellExecuteW(nullptr, L"open", page->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      // The second press of a double click opens nothing.
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(h, m, wp, lp);
}

}  // namespace orvane
