// The main window 启动窗口 as a native Win32 window, built from the control table, and its
// control operations over the Windows controls.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <string>

#include "platform/file_system.h"
#include "window/contract/control_ops.h"
#include "window/win32/window_font.h"

namespace orvane {

class 启动窗口 final : public ControlOps {
 public:
  // Unicode classes: every control of the window takes and gives UTF-16.
  static constexpr const wchar_t* kWindowClass = L"OrvaneMainWindow";

  // How often keep_alive() looks at the message queue at most, in milliseconds: a few times a
  // second, well within the 5 s after which Windows takes a window for hung.
  static constexpr ULONGLONG kQueueLookInterval = 200;

  // The progress bar tells assistive technology of every change of the position it shows
  // (EVENT_OBJECT_VALUECHANGE). So that a long run is told, not shouted, the bar is given a new
  // position only when that changes the whole percent it shows and at least this long (in
  // milliseconds) after it was last given one; a position at the end of the range, one below the
  // position shown and any change of the range are given at once. The kept position (position())
  // is always the one last set.
  static constexpr ULONGLONG kProgressTellInterval = 250;

  // Creates the window hidden, with all its controls laid out for the DPI of the primary monitor;
  // null window() when that failed.
  启动窗口(HINSTANCE instance, FileSystem& fs);
  启动窗口(const 启动窗口&) = delete;
  启动窗口& operator=(const 启动窗口&) = delete;
  ~启动窗口() override;

  HWND window() const { return window_; }
  HWND control(控件 id) const { return controls_[static_cast<std::size_t>(id)]; }
  void show();
  // The window's own look at a key before the control sees it: true when it handled the key.
  bool pretranslate(const MSG& msg);
  // Runs the message loop until the window is gone.
  int run();

  // The caption of a path label is also the accessible description of the button that chose it
  // (IAccPropServices, PROPID_ACC_DESCRIPTION), where the system's accessibility layer keeps
  // such properties; nothing otherwise.
  // --- ControlOps -----------------------------------------------------------------------------
  std::string caption(控件 label) const override;
  void set_caption(控件 label, const std::string& text) override;
  void set_disabled(控件 button, int flag) override;
  int ticked(控件 box) const override;
  void set_maximum(控件 bar, int maximum) override;
  void set_position(控件 bar, int position) override;
  int position(控件 bar) const override;
  void clear(控件 list) override;
  int add_item(控件 list, const std::string& text) override;
  int item_count(控件 list) const override;
  std::string item_text(控件 list, int index) const override;
  void message_box(const std::string& message, const std::string& details) override;
  void keep_alive() override;
  std::string browse_for_folder(const std::string& prompt) override;

  using Browser = std::function<std::string(const std::string& prompt)>;
  using Messenger = std::function<void(const std::string& message, const std::string& details)>;
  void replace_dialogs(Browser browser, Messenger messenger);

  // The value the progress bar shows.
  int shown_position() const;
  // The DPI the window is laid out for, and the font it and its controls draw with.
  int dpi() const { return dpi_; }
  HFONT font() const { return font_.get(); }

 private:
  static LRESULT CALLBACK window_proc(HWND, UINT, WPARAM, LPARAM);
  LRESULT handle(UINT message, WPARAM wp, LPARAM lp);
  void create_controls();
  void lay_out(int dpi);
  void set_control_font(HWND control, const ControlRow& s);
  bool eligible(控件 c) const;
  void move_focus(bool forward);
  void focus_first();
  void apply_progress(bool range_changed);
  void follow_system_colours();
  void click(控件 button);

  HINSTANCE instance_;
  FileSystem& fs_;
  HWND window_ = nullptr;
  std::array<HWND, 10> controls_{};
  HWND last_focus_ = nullptr;
  int dpi_ = 96;
  WindowFont font_;
  bool close_asked_ = false;  // while a handler ran
  ULONGLONG last_queue_look_ = 0;
  ProgressValues progress_;
  int told_position_ = -1;  // the position the bar was last given, -1 before the first
  ULONGLONG told_at_ = 0;
  Browser browser_;
  Messenger messenger_;
};

}  // namespace orvane
