#include "window/win32/main_window.h"

#include <commctrl.h>
#include <oleacc.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/wide_text_win32.h"
#include "window/contract/texts.h"
#include "window/handlers/handlers.h"
#include "window/win32/dialogs.h"
#include "window/win32/dpi.h"
#include "window/win32/label_control.h"

namespace orvane {
namespace {

constexpr int kFirstControlId = 100;

HCURSOR arrow_cursor() {
  return ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW, in its wide form
}

DWORD style_of(const ControlRow& s) {
  DWORD style = WS_CHILD | WS_VISIBLE | (s.enabled ? 0 : WS_DISABLED);
  switch (s.kind) {
    case 控件类型::按钮:
      return style | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER | BS_MULTILINE;
    case 控件类型::标签:
      return style;
    case 控件类型::列表框:
      return style | WS_TABSTOP | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
    case 控件类型::进度条:
      return style;
    case 控件类型::复选框:
      return style | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE | BS_LEFT | BS_VCENTER;
  }
  return style;
}

const wchar_t* class_of(控件类型 kind) {
  switch (kind) {
    case 控件类型::按钮:
    case 控件类型::复选框:
      return L"BUTTON";
    case 控件类型::标签:
      return LabelControl::kClass;
    case 控件类型::列表框:
      return L"LISTBOX";
    case 控件类型::进度条:
      return PROGRESS_CLASSW;
  }
  return L"STATIC";
}

DWORD ex_style_of(控件类型 kind) {
  if (kind == 控件类型::列表框) return WS_EX_CLIENTEDGE;
  if (kind == 控件类型::进度条) return WS_EX_STATICEDGE;
  return 0;
}

// The button whose choice a path label shows.
std::optional<控件> chooser_of(控件 label) {
  if (label == 控件::标签1) return 控件::原始目录按钮;
  if (label == 控件::标签2) return 控件::保存到按钮;
  return std::nullopt;
}

struct ReleaseCom {
  void operator()(IUnknown* p) const { p->Release(); }
};

// Sets or, for empty `text`, clears the accessible description of `control`'s client object
// through the system's property services; nothing where they are not to be had.
void describe(HWND control, const std::string& text) {
  IAccPropServices* raw = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&raw))))
    return;
  const std::unique_ptr<IAccPropServices, ReleaseCom> services(raw);
  if (text.empty()) {
    MSAAPROPID description = PROPID_ACC_DESCRIPTION;
    services->ClearHwndProps(control, OBJID_CLIENT, CHILDID_SELF, &description, 1);
  } else {
    services->SetHwndPropStr(control, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_DESCRIPTION,
                             wide_from_utf8(text).c_str());
  }
}

// The whole percent `shown` is of a range from 0 to `high`.
int percent_of(int shown, int high) {
  return high <= 0 ? 100 : static_cast<int>(static_cast<long long>(shown) * 100 / high);
}

// Every text the controls show at start: the font must draw each of their characters.
std::wstring texts_of_the_controls() {
  std::wstring texts;
  for (const ControlRow& s : kControls) texts += wide_from_utf8(s.text);
  return texts;
}

}  // namespace

启动窗口::启动窗口(HINSTANCE instance, FileSystem& fs) : instance_(instance), fs_(fs) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&icc);

  WNDCLASSEXW main{};
  main.cbSize = sizeof(main);
  main.lpfnWndProc = &启动窗口::window_proc;
  main.hInstance = instance;
  main.hCursor = arrow_cursor();
  main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  main.lpszClassName = kWindowClass;
  main.hIcon = static_cast<HICON>(
      ::LoadImageW(instance, L"DEFAULT_ICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  main.hIconSm = static_cast<HICON>(::LoadImageW(instance, L"DEFAULT_ICON", IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXSMICON),
                                                 ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  ::RegisterClassExW(&main);

  LabelControl::register_class(instance);

  // The window opens on the primary monitor, laid out for its DPI; should the window itself
  // report another DPI, it is laid out again for that one.
  const int screen_width = ::GetSystemMetrics(SM_CXSCREEN);
  const int screen_height = ::GetSystemMetrics(SM_CYSCREEN);
  dpi_ = dpi_of_primary_monitor();
  Rect outer = window_rect_at(screen_width, screen_height, dpi_);
  const std::wstring title = wide_from_utf8(kWindowCaption);
  window_ = ::CreateWindowExW(
      0, kWindowClass, title.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
      outer.left, outer.top, outer.width, outer.height, nullptr, nullptr, instance, this);
  if (!window_) return;
  if (const int dpi = dpi_of_window(window_); dpi != dpi_) {
    dpi_ = dpi;
    outer = window_rect_at(screen_width, screen_height, dpi_);
  }
  RECT created;
  ::GetWindowRect(window_, &created);
  if (created.left != outer.left || created.top != outer.top ||
      created.right - created.left != outer.width || created.bottom - created.top != outer.height)
    ::SetWindowPos(window_, nullptr, outer.left, outer.top, outer.width, outer.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  if (main.hIcon)
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(main.hIcon));
  if (main.hIconSm)
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(main.hIconSm));
  font_ = WindowFont::choose(dpi_, texts_of_the_controls());
  ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  create_controls();
}

启动窗口::~启动窗口() {
  if (window_ && ::IsWindow(window_)) ::DestroyWindow(window_);
}

void 启动窗口::create_controls() {
  for (const ControlRow& s : kControls) {
    const std::string text(s.text);
    const int id = kFirstControlId + static_cast<int>(s.id);
    const Rect r = control_rect_at(s, dpi_);
    HWND c =
        ::CreateWindowExW(ex_style_of(s.kind), class_of(s.kind), wide_from_utf8(text).c_str(),
                          style_of(s), r.left, r.top, r.width, r.height, window_,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    controls_[static_cast<std::size_t>(s.id)] = c;
    set_control_font(c, s);
    if (s.kind == 控件类型::标签) {
      const bool credit = s.id == 控件::标签3;
      LabelControl::set_opens_credit_page(c, credit);
      LabelControl::set_colours(c, credit ? kCreditColour : kLabelColour,
                                credit ? COLOR_HOTLIGHT : COLOR_BTNTEXT);
      if (s.id == 控件::标签1)
        LabelControl::set_holds(c, std::string(kSourceLabelName), std::string(kNotChosen));
      if (s.id == 控件::标签2)
        LabelControl::set_holds(c, std::string(kDestinationLabelName), std::string(kNotChosen));
    } else if (s.kind == 控件类型::进度条) {
      ::SendMessageW(c, PBM_SETRANGE, 0, MAKELPARAM(0, kProgressStartMaximum));
      ::SendMessageW(c, PBM_SETPOS, 0, 0);
    }
  }
}

// The window's font on one control; a list box's items are then one pixel (at 96 DPI) taller
// than the font's default item height.
void 启动窗口::set_control_font(HWND c, const ControlRow& s) {
  ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
  if (s.kind == 控件类型::列表框) {
    const LRESULT height = ::SendMessageW(c, LB_GETITEMHEIGHT, 0, 0);
    ::SendMessageW(c, LB_SETITEMHEIGHT, 0, MAKELPARAM(height + at_dpi(1, dpi_), 0));
  }
}

// Every control at its place and with its font for `dpi`; the font it replaces goes last.
void 启动窗口::lay_out(int dpi) {
  dpi_ = dpi;
  WindowFont old = std::exchange(font_, WindowFont::choose(dpi_, texts_of_the_controls()));
  ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  for (const ControlRow& s : kControls) {
    const Rect r = control_rect_at(s, dpi_);
    ::SetWindowPos(control(s.id), nullptr, r.left, r.top, r.width, r.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    set_control_font(control(s.id), s);
  }
  ::InvalidateRect(window_, nullptr, TRUE);
}

void 启动窗口::show() {
  ::ShowWindow(window_, SW_SHOW);
  ::UpdateWindow(window_);
}

int 启动窗口::run() {
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (pretranslate(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}

bool 启动窗口::pretranslate(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || !window_) return false;
  if (msg.hwnd != window_ && !::IsChild(window_, msg.hwnd)) return false;
  const bool shift = ::GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
  const bool alt = ::GetKeyState(VK_MENU) < 0;
  switch (msg.wParam) {
    case VK_TAB:
      if (!ctrl && !alt) move_focus(!shift);
      return true;
    case VK_ESCAPE:
      if (ctrl || shift || alt) return false;
      ::PostMessageW(window_, WM_CLOSE, 0, 0);
      return true;
    case VK_RETURN:
      // There is no default button: Enter does nothing.
      return !ctrl && !shift && !alt;
    default:
      return false;
  }
}

bool 启动窗口::eligible(控件 c) const {
  return ::IsWindowVisible(control(c)) && ::IsWindowEnabled(control(c));
}

void 启动窗口::move_focus(bool forward) {
  std::optional<控件> current;
  const HWND focus = ::GetFocus();
  for (const ControlRow& s : kControls)
    if (control(s.id) == focus) current = s.id;
  const auto next = next_in_tab_order(current, forward, [this](控件 c) { return eligible(c); });
  if (next) ::SetFocus(control(*next));
}

void 启动窗口::focus_first() {
  if (last_focus_ && ::IsWindow(last_focus_) && ::IsWindowEnabled(last_focus_)) {
    ::SetFocus(last_focus_);
    return;
  }
  const auto first = next_in_tab_order(std::nullopt, true, [this](控件 c) { return eligible(c); });
  if (first) ::SetFocus(control(*first));
}

LRESULT CALLBACK 启动窗口::window_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    auto* self = static_cast<启动窗口*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    ::SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = h;
  }
  auto* self = reinterpret_cast<启动窗口*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
  if (!self) return ::DefWindowProcW(h, m, wp, lp);
  return self->handle(m, wp, lp);
}

LRESULT 启动窗口::handle(UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED) {
        const int index = LOWORD(wp) - kFirstControlId;
        if (index >= 0 && index < static_cast<int>(kControls.size()))
          click(static_cast<控件>(index));
      }
      return 0;
    case WM_CLOSE:
      // A request to close that another thread or program sends while a handler runs (it
      // arrives when keep_alive() looks at the queue, or in a dialog's loop) waits until the
      // handler has returned.
      if (handler_running()) {
        close_asked_ = true;
        return 0;
      }
      ::DestroyWindow(window_);
      return 0;
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(lp);
      ::SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      lay_out(LOWORD(wp));
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        const HWND focus = ::GetFocus();
        if (focus && ::IsChild(window_, focus)) last_focus_ = focus;
      } else {
        focus_first();
      }
      return 0;
    case WM_SETFOCUS:
      focus_first();
      return 0;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
    case WM_SETTINGCHANGE:
      // High contrast turned on or off, another colour scheme or visual style: every control
      // repainted in the new colours.
      follow_system_colours();
      return message == WM_SETTINGCHANGE ? ::DefWindowProcW(window_, message, wp, lp) : 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window_, message, wp, lp);
  }
}

// The common controls take the system's colours anew only when told (a top-level window alone
// is sent WM_SYSCOLORCHANGE); the labels read them at every paint.
void 启动窗口::follow_system_colours() {
  for (const HWND c : controls_) ::SendMessageW(c, WM_SYSCOLORCHANGE, 0, 0);
  ::RedrawWindow(window_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Every click goes through on_click, which drops one that arrives while a handler runs (a window
// that keeps itself alive can be sent one from elsewhere); a close held meanwhile follows the
// handler's end.
void 启动窗口::click(控件 button) {
  on_click(button, *this, fs_);
  if (!handler_running() && std::exchange(close_asked_, false))
    ::PostMessageW(window_, WM_CLOSE, 0, 0);
}

// --- Control operations ------------------------------------------------------------------------

std::string 启动窗口::caption(控件 label) const {
  return LabelControl::caption(control(label));
}

void 启动窗口::set_caption(控件 label, const std::string& text) {
  LabelControl::set_caption(control(label), text);
  if (const auto chooser = chooser_of(label)) describe(control(*chooser), text);
}

void 启动窗口::set_disabled(控件 button, int flag) {
  ::EnableWindow(control(button), flag == 0 ? TRUE : FALSE);
}

int 启动窗口::ticked(控件 box) const {
  return ::SendMessageW(control(box), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

void 启动窗口::set_maximum(控件, int maximum) {
  progress_.set_maximum(maximum);
  ::SendMessageW(control(控件::进度条1), PBM_SETRANGE, 0,
                 MAKELPARAM(progress_.range_low(), progress_.range_high()));
  apply_progress(true);
}

void 启动窗口::set_position(控件, int position) {
  progress_.set_position(position);
  apply_progress(false);
}

void 启动窗口::apply_progress(bool range_changed) {
  HWND bar = control(控件::进度条1);
  const int shown = progress_.shown();
  const int low = progress_.range_low(), high = progress_.range_high();
  const ULONGLONG now = ::GetTickCount64();
  if (shown == told_position_ && !range_changed) return;
  const bool due = range_changed || shown >= high || shown < told_position_ ||
                   (percent_of(shown, high) != percent_of(told_position_, high) &&
                    now - told_at_ >= kProgressTellInterval);
  if (!due) return;
  told_position_ = shown;
  told_at_ = now;
  const bool at_end = shown >= high;
  // A bar drawn with visual styles glides toward a higher position over a moment but jumps to a
  // lower one at once: it is set one past the position first, and then back to it; at the end
  // of the range, the range is one longer meanwhile.
  if (at_end) ::SendMessageW(bar, PBM_SETRANGE32, static_cast<WPARAM>(low), high + 1);
  ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(shown + 1), 0);
  ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(shown), 0);
  if (at_end) ::SendMessageW(bar, PBM_SETRANGE32, static_cast<WPARAM>(low), high);
  // Painted now: the handler keeps the thread busy and no other message is handled.
  ::UpdateWindow(bar);
}

int 启动窗口::position(控件) const {
  return progress_.position();
}

int 启动窗口::shown_position() const {
  return static_cast<int>(::SendMessageW(control(控件::进度条1), PBM_GETPOS, 0, 0));
}

void 启动窗口::clear(控件 list) {
  ::SendMessageW(control(list), LB_RESETCONTENT, 0, 0);
}

int 启动窗口::add_item(控件 list, const std::string& text) {
  const std::wstring wide = wide_from_utf8(text);
  const LRESULT r =
      ::SendMessageW(control(list), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  return r < 0 ? -1 : static_cast<int>(r);
}

int 启动窗口::item_count(控件 list) const {
  return static_cast<int>(::SendMessageW(control(list), LB_GETCOUNT, 0, 0));
}

std::string 启动窗口::item_text(控件 list, int index) const {
  if (index < 0 || index >= item_count(list)) return {};
  const LRESULT length = ::SendMessageW(control(list), LB_GETTEXTLEN, index, 0);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT got =
      ::SendMessageW(control(list), LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return utf8_from(text);
}

void 启动窗口::replace_dialogs(Browser browser, Messenger messenger) {
  browser_ = std::move(browser);
  messenger_ = std::move(messenger);
}

void 启动窗口::message_box(const std::string& message, const std::string& details) {
  if (messenger_) return messenger_(message, details);
  show_message(instance_, message, details);
}

// The system takes a window whose thread has not looked at its queue for 5 s for hung. A look
// with PM_NOREMOVE takes nothing from the queue: input waits there until the handler has returned.
// Messages other threads send are delivered during the look; click() drops a click among them.
void 启动窗口::keep_alive() {
  const ULONGLONG now = ::GetTickCount64();
  if (now - last_queue_look_ < kQueueLookInterval) return;
  last_queue_look_ = now;
  MSG msg;
  ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

std::string 启动窗口::browse_for_folder(const std::string& prompt) {
  if (browser_) return browser_(prompt);
  return orvane::browse_for_folder(prompt);
}

}  // namespace orvane
