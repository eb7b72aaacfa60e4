#include "window/win32/details_box.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/wide_text_win32.h"
#include "window/contract/controls.h"
#include "window/contract/texts.h"
#include "window/win32/accessible_object.h"
#include "window/win32/dpi.h"
#include "window/win32/window_font.h"

namespace orvane {
namespace {

// Lengths at 96 DPI, laid out at the box's DPI with at_dpi().
constexpr int kMargin = 12;         // between the box's edges and what it holds
constexpr int kSpacing = 12;        // between the message, the details and the buttons
constexpr int kButtonWidth = 75;    // at least; wider where a label needs it
constexpr int kButtonHeight = 23;   // at least; taller where the font needs it
constexpr int kButtonPadding = 10;  // on either side of a button's label
constexpr int kWidest = 720;        // the message and the details, where the screen is as wide
constexpr int kNarrowest = 480;     // the same, where the screen is as wide
// The details area is this many lines high where the screen has room, and at least the fewest.
constexpr int kDetailsLines = 16;
constexpr int kFewestDetailsLines = 4;

// No DS_SETFONT: the box lays itself out in pixels with a font of its own.
constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;
// How the message control draws its text (SS_LEFT | SS_EDITCONTROL | SS_NOPREFIX), and so how it
// is measured: in lines broken at spaces, and within a word (a long path) where there is none.
constexpr DWORD kMessageStyle = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_EDITCONTROL | SS_NOPREFIX;
constexpr UINT kMessageFormat =
    DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX;
// Never wraps: a long line scrolls sideways.
constexpr DWORD kDetailsStyle = WS_CHILD | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL;

// The predefined classes of a dialog template's items.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;

// A dialog template in memory: a DLGTEMPLATE and its DLGITEMTEMPLATEs, each item at 0,0 and of no
// size until the box lays itself out.
class DialogTemplate {
 public:
  DialogTemplate(DWORD style, std::wstring_view title) {
    add_dword(style);
    add_dword(0);                                  // extended style
    words_.insert(words_.end(), {0, 0, 0, 0, 0});  // item count, x, y, cx, cy
    words_.insert(words_.end(), {0, 0});           // no menu, the dialog class
    add_text(title);
  }

  void add(WORD id, WORD item_class, DWORD style, DWORD ex_style, std::wstring_view text) {
    if (words_.size() % 2 != 0) words_.push_back(0);  // every item starts on a DWORD
    add_dword(style);
    add_dword(ex_style);
    words_.insert(words_.end(), {0, 0, 0, 0, id, 0xFFFF, item_class});
    add_text(text);
    words_.push_back(0);  // no creation data
    ++words_[kItemCount];
  }

  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  static constexpr std::size_t kItemCount = 4;

  void add_dword(DWORD v) { words_.insert(words_.end(), {LOWORD(v), HIWORD(v)}); }
  void add_text(std::wstring_view text) {
    words_.insert(words_.end(), text.begin(), text.end());
    words_.push_back(0);
  }

  std::vector<WORD> words_;  // its storage is aligned for a DWORD, as the template must be
};

// The screen's device context with `font` selected, for measuring; restored and released at the
// end.
class MeasuringContext {
 public:
  explicit MeasuringContext(HFONT font) : dc_(::GetDC(nullptr)), old_(::SelectObject(dc_, font)) {}
  MeasuringContext(const MeasuringContext&) = delete;
  MeasuringContext& operator=(const MeasuringContext&) = delete;
  ~MeasuringContext() {
    ::SelectObject(dc_, old_);
    ::ReleaseDC(nullptr, dc_);
  }

  // The width and height of `text` drawn with `format` into a rectangle `width` wide.
  struct Extent {
    int width, height;
  };
  Extent text_size(const std::wstring& text, UINT format, int width) const {
    RECT r{0, 0, width, 0};
    ::DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
    return {static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top)};
  }

  int line_height() const {
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc_, &metrics);
    return metrics.tmHeight;
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// The edit control breaks lines at CRLF only: every LF not already after a CR gets one.
std::wstring with_crlf(std::wstring_view text) {
  std::wstring lines;
  lines.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) lines += L'\r';
    lines += text[i];
  }
  return lines;
}

// What the box shows, and the DPI and font it is laid out with.
struct Box {
  std::wstring message;
  std::wstring details;  // with CRLF
  std::wstring show_label = wide_from_utf8(kShowDetails);
  std::wstring hide_label = wide_from_utf8(kHideDetails);
  std::wstring ok_label = wide_from_utf8(kOk);
  bool details_shown = false;
  int dpi = kTableDpi;
  WindowFont font;
};

// The characters of `text` that are drawn, each once: all but the line breaks (and any other
// control character), which no font has a glyph for.
std::wstring drawn(std::wstring_view text) {
  // Whether a font draws them depends only on which they are, and the details name every file
  // that was not sorted: each is kept once.
  std::vector<bool> seen(0x10000);
  std::wstring characters;
  for (const wchar_t c : text) {
    if (c < L' ' || seen[c]) continue;
    seen[c] = true;
    characters += c;
  }
  return characters;
}

// The font at `dpi` that draws every character the box shows, chosen as the window's is; where
// none draws them all (a name in a script no font of the system has), one that draws the box's
// own words, leaving the rest to the system's font fallback.
WindowFont font_for(const Box& b, int dpi) {
  const std::wstring own = b.show_label + b.hide_label + b.ok_label;
  const std::wstring everything = own + drawn(b.message + b.details);
  WindowFont font = WindowFont::choose(dpi, everything);
  if (draws_every_character(font.get(), everything)) return font;
  return WindowFont::choose(dpi, own);
}

// Each control at `dpi` with the font for it; the font it replaces goes last.
void set_dpi(HWND box, Box& b, int dpi) {
  b.dpi = dpi;
  WindowFont old = std::exchange(b.font, font_for(b, dpi));
  for (const int item : {+kDetailsBoxMessage, +kDetailsBoxText, +kDetailsBoxToggle, IDOK})
    ::SendDlgItemMessageW(box, item, WM_SETFONT, reinterpret_cast<WPARAM>(b.font.get()), TRUE);
}

RECT work_area_of(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return monitor.rcWork;
}

// Where the box's parts go in its client area, and the client area's size.
struct Layout {
  RECT message, details, toggle, ok;
  SIZE client;
};

// The box laid out at its DPI in a client area of at most `room`. It is as wide as the message
// needs, between kNarrowest and kWidest where the room allows; the message gets its lines up to
// what leaves room for the fewest lines of details, the details theirs up to what the room allows.
Layout layout_of(const Box& b, SIZE room) {
  const auto px = [&](int length) { return at_dpi(length, b.dpi); };
  const MeasuringContext measure(b.font.get());
  const int line = measure.line_height();
  const auto button_width = [&](const std::wstring& label) {
    return std::max(px(kButtonWidth),
                    measure.text_size(label, DT_SINGLELINE, 0).width + 2 * px(kButtonPadding));
  };
  const int toggle_width = std::max(button_width(b.show_label), button_width(b.hide_label));
  const int ok_width = button_width(b.ok_label);
  const int button_height = std::max(px(kButtonHeight), line + px(kButtonPadding));

  const int widest = std::min(px(kWidest), static_cast<int>(room.cx) - 2 * px(kMargin));
  const int wanted = std::max({measure.text_size(b.message, kMessageFormat, widest).width,
                               toggle_width + px(kSpacing) + ok_width, px(kNarrowest)});
  const int width = std::min(wanted, widest);

  const int edit_edges =
      2 * system_metric_at(SM_CYEDGE, b.dpi) + system_metric_at(SM_CYHSCROLL, b.dpi);
  const auto details_of = [&](int lines) { return lines * line + edit_edges; };
  // What the message and the details share: the room less the margins, the buttons, and the gaps
  // above the details and above the buttons.
  const int height_left =
      static_cast<int>(room.cy) - 2 * px(kMargin) - 2 * px(kSpacing) - button_height;
  const int message_room = height_left - details_of(kFewestDetailsLines);
  const int message_height = std::min(measure.text_size(b.message, kMessageFormat, width).height,
                                      std::max(line, message_room / line * line));
  const int details_height = std::clamp(height_left - message_height, 0, details_of(kDetailsLines));

  Layout l;
  int y = px(kMargin);
  l.message = {px(kMargin), y, px(kMargin) + width, y + message_height};
  y += message_height + px(kSpacing);
  l.details = {px(kMargin), y, px(kMargin) + width, y + details_height};
  if (b.details_shown) y += details_height + px(kSpacing);
  l.toggle = {px(kMargin), y, px(kMargin) + toggle_width, y + button_height};
  l.ok = {px(kMargin) + width - ok_width, y, px(kMargin) + width, y + button_height};
  l.client = {width + 2 * px(kMargin), y + button_height + px(kMargin)};
  return l;
}

void place(HWND control, const RECT& r) {
  ::SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Lays the box out in the work area of its owner's monitor and places it there with its corner at
// `corner` (none: centred), moved where needed to lie inside the work area.
void arrange(HWND box, const Box& b, std::optional<POINT> corner) {
  const HWND owner = ::GetWindow(box, GW_OWNER);
  const RECT work = work_area_of(owner ? owner : box);
  const SIZE work_size{work.right - work.left, work.bottom - work.top};
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(box, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(::GetWindowLongPtrW(box, GWL_EXSTYLE));
  const SIZE frame = outer_size_at({0, 0}, style, ex_style, b.dpi);
  const Layout l = layout_of(b, {work_size.cx - frame.cx, work_size.cy - frame.cy});

  place(::GetDlgItem(box, kDetailsBoxMessage), l.message);
  const HWND details = ::GetDlgItem(box, kDetailsBoxText);
  place(details, l.details);
  ::ShowWindow(details, b.details_shown ? SW_SHOW : SW_HIDE);
  const HWND toggle = ::GetDlgItem(box, kDetailsBoxToggle);
  place(toggle, l.toggle);
  ::SetWindowTextW(toggle, (b.details_shown ? b.hide_label : b.show_label).c_str());
  place(::GetDlgItem(box, IDOK), l.ok);

  const SIZE outer = outer_size_at(l.client, style, ex_style, b.dpi);
  POINT at = corner.value_or(
      POINT{work.left + (work_size.cx - outer.cx) / 2, work.top + (work_size.cy - outer.cy) / 2});
  at.x = std::max(work.left, std::min(at.x, work.right - outer.cx));
  at.y = std::max(work.top, std::min(at.y, work.bottom - outer.cy));
  ::SetWindowPos(box, nullptr, at.x, at.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

POINT corner_of(HWND box) {
  RECT r;
  ::GetWindowRect(box, &r);
  return {r.left, r.top};
}

// Shows or hides the details; the box grows or shrinks below them, its corner where it was while
// it fits the screen.
void toggle_details(HWND box, Box& b) {
  b.details_shown = !b.details_shown;
  const HWND details = ::GetDlgItem(box, kDetailsBoxText);
  if (!b.details_shown && ::GetFocus() == details)
    ::SendMessageW(box, WM_NEXTDLGCTL,
                   reinterpret_cast<WPARAM>(::GetDlgItem(box, kDetailsBoxToggle)), TRUE);
  arrange(box, b, corner_of(box));
}

// Ctrl+A selects all the details, which not every version of the edit control does by itself;
// Ctrl+C then copies them. Assistive technology reads the area by the name kDetailsName (the
// system would name it after a static text before it, and there is none) and its text as its
// value.
LRESULT CALLBACK details_proc(HWND details, UINT message, WPARAM wp, LPARAM lp, UINT_PTR,
                              DWORD_PTR) {
  constexpr WPARAM kCtrlA = 0x01;  // the character that Ctrl+A types
  if (message == WM_CHAR && wp == kCtrlA) {
    ::SendMessageW(details, EM_SETSEL, 0, -1);
    return 0;
  }
  if (message == WM_GETOBJECT) {
    if (const auto object =
            answer_get_object(details, wp, lp, {[] { return std::string(kDetailsName); }, false}))
      return *object;
  }
  if (message == WM_NCDESTROY) ::RemoveWindowSubclass(details, details_proc, 0);
  return ::DefSubclassProc(details, message, wp, lp);
}

INT_PTR CALLBACK box_proc(HWND box, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_INITDIALOG) {
    ::SetWindowLongPtrW(box, DWLP_USER, lp);
    Box& b = *reinterpret_cast<Box*>(lp);
    leave_dpi_changes_to(box);
    const HWND details = ::GetDlgItem(box, kDetailsBoxText);
    ::SetWindowSubclass(details, details_proc, 0, 0);
    ::SetWindowTextW(details, b.details.c_str());
    set_dpi(box, b, dpi_of_window(box));
    arrange(box, b, std::nullopt);
    ::SetFocus(::GetDlgItem(box, IDOK));
    return FALSE;  // the focus is set
  }
  auto* b = reinterpret_cast<Box*>(::GetWindowLongPtrW(box, DWLP_USER));
  if (!b) return FALSE;
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
        case IDCANCEL:  // Esc, and the close box
          ::EndDialog(box, IDOK);
          return TRUE;
        case kDetailsBoxToggle:
          if (HIWORD(wp) == BN_CLICKED) toggle_details(box, *b);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(lp);
      set_dpi(box, *b, LOWORD(wp));
      arrange(box, *b, POINT{suggested->left, suggested->top});
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

void show_details_box(HINSTANCE instance, HWND owner, const std::string& message,
                      const std::string& details) {
  Box b;
  b.message = wide_from_utf8(message);
  b.details = with_crlf(wide_from_utf8(details));
  DialogTemplate box(kBoxStyle, wide_from_utf8(kMessageTitle));
  box.add(kDetailsBoxMessage, kStaticClass, kMessageStyle, 0, b.message);
  // Tab goes in the order of the items: from the toggle that shows the details into them, then on
  // to OK.
  box.add(kDetailsBoxToggle, kButtonClass, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
          b.show_label);
  // The details go in once the box exists, rather than copied into the template as well.
  box.add(kDetailsBoxText, kEditClass, kDetailsStyle, WS_EX_CLIENTEDGE, L"");
  box.add(IDOK, kButtonClass, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, b.ok_label);
  ::DialogBoxIndirectParamW(instance, box.get(), owner, box_proc, reinterpret_cast<LPARAM>(&b));
}

}  // namespace orvane
