/*
 * Answers WM_GETOBJECT for a control with an IAccessible that wraps the system's standard client
 * object, replacing its name and, for static text, its role, state and value. answer_get_object
 * builds the wrapper, hands it to LresultFromObject, which takes its own reference, and then drops
 * the creating one. All other IAccessible and IDispatch calls go straight to the standard object,
 * to which the wrapper holds one reference, released when the wrapper's own count reaches zero.
 */
#include "window/win32/accessible_object.h"

#include <oleacc.h>

#include <atomic>
#include <utility>

#include "platform/wide_text_win32.h"

namespace orvane {
namespace {

// The standard client object of the control, with the name (and, for static text, the role and
// state) of AccessibleLooks. It holds the window's handle only: once the control is gone every
// call fails as a disconnected object's does.
class OwnAccessible final : public IAccessible {
 public:
  // The out pointer is cleared first, so it is null on failure; on success the new object's
  // starting count of one becomes the caller's reference.
  static HRESULT create(HWND control, AccessibleLooks looks, IAccessible** out) {
    *out = nullptr;
    IAccessible* standard = nullptr;
    const HRESULT hr = ::CreateStdAccessibleObject(control, OBJID_CLIENT, IID_IAccessible,
                                                   reinterpret_cast<void**>(&standard));
    if (FAILED(hr)) return hr;
    *out = new OwnAccessible(control, std::move(looks), standard);
    return S_OK;
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // IDispatch and IUnknown are answered with the same pointer, since IAccessible derives from
    // both.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count is atomic, so AddRef and Release may run on different threads.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    // Returns the local count, because the member no longer exists after delete.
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

  // IAccessible: the name (and for static text the role, state and value) are the control's own,
  // the rest the standard object's.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    // The handle is checked on every call, since a destroyed control must answer as a disconnected
    // object.
    if (!::IsWindow(control_)) return CO_E_OBJNOTCONNECTED;
    // Only CHILDID_SELF is answered; any other child id gets E_INVALIDARG.
    if (!is_self(child)) return E_INVALIDARG;
    *name = ::SysAllocString(wide_from_utf8(looks_.name()).c_str());
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    // Controls that are not static text keep the standard object's role.
    if (!looks_.static_text) return standard_->get_accRole(child, role);
    if (!role) return E_POINTER;
    ::VariantInit(role);
    if (!::IsWindow(control_)) return CO_E_OBJNOTCONNECTED;
    if (!is_self(child)) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = ROLE_SYSTEM_STATICTEXT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    const HRESULT hr = standard_->get_accState(child, state);
    // Static text takes no focus and no input.
    if (looks_.static_text && SUCCEEDED(hr) && state->vt == VT_I4)
      state->lVal = (state->lVal & ~STATE_SYSTEM_FOCUSABLE) | STATE_SYSTEM_READONLY;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (!looks_.static_text) return standard_->get_accValue(child, value);
    if (!value) return E_POINTER;
    *value = nullptr;
    // S_FALSE with a null string says static text has no value, rather than failing.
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
  // Clients may not change the name or the value.
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  OwnAccessible(HWND control, AccessibleLooks looks, IAccessible* standard)
      : control_(control), looks_(std::move(looks)), standard_(standard) {}
  ~OwnAccessible() { standard_->Release(); }

  static bool is_self(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
  }

  HWND control_;
  AccessibleLooks looks_;
  IAccessible* standard_;  // owned: one reference
  // Starts at one: the reference create hands to its caller.
  std::atomic<ULONG> references_{1};
};

}  // namespace

std::optional<LRESULT> answer_get_object(HWND control, WPARAM wp, LPARAM lp,
                                         AccessibleLooks looks) {
  // The object ids arrive as 32-bit values in the parameter's low half.
  if (static_cast<LONG>(static_cast<DWORD>(lp)) != OBJID_CLIENT) return std::nullopt;
  IAccessible* object = nullptr;
  // When the standard object cannot be made, nullopt leaves the message unanswered here.
  if (FAILED(OwnAccessible::create(control, std::move(looks), &object))) return std::nullopt;
  // LresultFromObject keeps its own reference, so the creating one is released below whatever it
  // returns; a failure comes back as a negative result.
  const LRESULT r = ::LresultFromObject(IID_IAccessible, wp, object);
  object->Release();
  return r;
}

}  // namespace orvane
