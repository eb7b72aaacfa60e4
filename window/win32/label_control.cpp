#include "window/win32/label_control.h"

#include <oleacc.h>
#include <shellapi.h>

#include <atomic>

#include "platform/wide_text_win32.h"
#include "window/contract/credit_page.h"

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
  if (!d) return;
  HGDIOBJ old = d->font ? ::SelectObject(dc, d->font) : nullptr;
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, colorref_of(colour_of(*d)));
  const std::wstring caption = wide_from_utf8(d->caption);
  ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &r,
              DT_NOCLIP | DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  if (old) ::SelectObject(dc, old);
}

const std::string kNoCaption;

// The label's client object as assistive technology sees it: the system's standard client object
// for the window (its place, its parent, its state), but static text, and named by
// LabelControl::accessible_name(). It holds the window's handle only: once the label is gone
// every call fails as a disconnected object's does.
class LabelAccessible final : public IAccessible {
 public:
  static HRESULT create(HWND label, IAccessible** out) {
    *out = nullptr;
    IAccessible* standard = nullptr;
    const HRESULT hr = ::CreateStdAccessibleObject(label, OBJID_CLIENT, IID_IAccessible,
                                                   reinterpret_cast<void**>(&standard));
    if (FAILED(hr)) return hr;
    *out = new LabelAccessible(label, standard);
    return S_OK;
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: the standard object's.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    return standard_->GetTypeInfoCount(n);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override {
    return standard_->GetTypeInfo(i, l, t);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID r, LPOLESTR* n, UINT c, LCID l,
                                          DISPID* d) override {
    return standard_->GetIDsOfNames(r, n, c, l, d);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID d, REFIID r, LCID l, WORD f, DISPPARAMS* p, VARIANT* v,
                                   EXCEPINFO* e, UINT* a) override {
    return standard_->Invoke(d, r, l, f, p, v, e, a);
  }

  // IAccessible: the name and the role are the label's own, the rest the standard object's.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    if (!::IsWindow(label_)) return CO_E_OBJNOTCONNECTED;
    if (!is_self(child)) return E_INVALIDARG;
    *name = ::SysAllocString(wide_from_utf8(LabelControl::accessible_name(label_)).c_str());
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    ::VariantInit(role);
    if (!::IsWindow(label_)) return CO_E_OBJNOTCONNECTED;
    if (!is_self(child)) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = ROLE_SYSTEM_STATICTEXT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    const HRESULT hr = standard_->get_accState(child, state);
    // Static text takes no focus and no input.
    if (SUCCEEDED(hr) && state->vt == VT_I4)
      state->lVal = (state->lVal & ~STATE_SYSTEM_FOCUSABLE) | STATE_SYSTEM_READONLY;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    return is_self(child) ? S_FALSE : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** p) override {
    return standard_->get_accParent(p);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* n) override {
    return standard_->get_accChildCount(n);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT c, IDispatch** d) override {
    return standard_->get_accChild(c, d);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT c, BSTR* d) override {
    return standard_->get_accDescription(c, d);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT c, BSTR* h) override {
    return standard_->get_accHelp(c, h);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* f, VARIANT c, long* t) override {
    return standard_->get_accHelpTopic(f, c, t);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT c, BSTR* k) override {
    return standard_->get_accKeyboardShortcut(c, k);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* f) override { return standard_->get_accFocus(f); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* s) override {
    return standard_->get_accSelection(s);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT c, BSTR* a) override {
    return standard_->get_accDefaultAction(c, a);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long f, VARIANT c) override {
    return standard_->accSelect(f, c);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* l, long* t, long* w, long* h, VARIANT c) override {
    return standard_->accLocation(l, t, w, h, c);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long n, VARIANT s, VARIANT* e) override {
    return standard_->accNavigate(n, s, e);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* c) override {
    return standard_->accHitTest(x, y, c);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT c) override {
    return standard_->accDoDefaultAction(c);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  LabelAccessible(HWND label, IAccessible* standard) : label_(label), standard_(standard) {}
  ~LabelAccessible() { standard_->Release(); }

  static bool is_self(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
  }

  HWND label_;
  IAccessible* standard_;  // owned: one reference
  std::atomic<ULONG> references_{1};
};

}  // namespace

bool high_contrast_on() {
  HIGHCONTRASTW hc{};
  hc.cbSize = sizeof hc;
  return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) &&
         (hc.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

Rgb themed_text_colour(Rgb table, Rgb theme, Rgb face, bool themed) {
  constexpr Rgb black{0, 0, 0}, white{255, 255, 255};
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
  return d->holds + "：" + (d->caption.empty() ? d->empty_word : d->caption);
}

void LabelControl::set_opens_credit_page(HWND label, bool opens) {
  if (LabelData* d = label_data(label)) d->credit = opens;
}

LRESULT CALLBACK LabelControl::proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  LabelData* d = label_data(h);
  switch (m) {
    case WM_NCCREATE: {
      auto* data = new LabelData;
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lp);
      if (create->lpszName) data->caption = utf8_from(create->lpszName);
      ::SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
      break;
    }
    case WM_NCDESTROY:
      delete d;
      ::SetWindowLongPtrW(h, GWLP_USERDATA, 0);
      break;
    case WM_SETFONT:
      if (d) d->font = reinterpret_cast<HFONT>(wp);
      if (LOWORD(lp)) ::InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      // The font it was given and draws with, as the system's controls answer.
      return reinterpret_cast<LRESULT>(d ? d->font : nullptr);
    case WM_GETOBJECT:
      // The object ids arrive as 32-bit values in the parameter's low half.
      if (static_cast<LONG>(static_cast<DWORD>(lp)) == OBJID_CLIENT) {
        IAccessible* object = nullptr;
        if (SUCCEEDED(LabelAccessible::create(h, &object))) {
          const LRESULT r = ::LresultFromObject(IID_IAccessible, wp, object);
          object->Release();
          return r;
        }
      }
      break;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
      ::InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(h, &ps);
      paint(h, dc, d);
      ::EndPaint(h, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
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
