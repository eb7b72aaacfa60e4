// The one font the window and all its controls draw with, at the window's DPI.
#pragma once

#include <windows.h>

#include <string>

namespace orvane {

// True when `font` has a glyph for every character of `text` (GetGlyphIndicesW; the system's
// font linking is not counted on).
bool draws_every_character(HFONT font, const std::wstring& text);

// Owns the font it chose, unless that is the stock object, which is never deleted.
class WindowFont {
 public:
  // The font at `dpi` that draws every character of `texts`, the first of: the system's default
  // GUI font (the stock object itself at the system's DPI, else its like scaled to `dpi`); the
  // system's message font; a Chinese UI face that the system has. The latter two take the
  // default GUI font's size at `dpi`. When none draws them all, the default GUI font.
  static WindowFont choose(int dpi, const std::wstring& texts);

  WindowFont() = default;
  WindowFont(WindowFont&& other) noexcept;
  WindowFont& operator=(WindowFont&& other) noexcept;
  WindowFont(const WindowFont&) = delete;
  WindowFont& operator=(const WindowFont&) = delete;
  ~WindowFont();

  HFONT get() const { return font_; }

 private:
  WindowFont(HFONT font, bool owned) : font_(font), owned_(owned) {}
  void release();

  HFONT font_ = nullptr;
  bool owned_ = false;
};

}  // namespace orvane
