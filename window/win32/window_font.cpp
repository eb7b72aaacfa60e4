/*
 * Picks the font for a window: choose tries the stock GUI font, then fonts described from it at
 * the target DPI, and returns the first one whose glyph lookup finds every character of the texts.
 * WindowFont holds the chosen HFONT together with a flag saying whether it must be deleted. Moves
 * hand over both and leave the source empty, so each created font is deleted exactly once.
 */
#include "window/win32/window_font.h"

#include <optional>
#include <utility>
#include <vector>

#include "window/win32/dpi.h"

namespace orvane {
namespace {

// Chinese UI faces, the Windows ones first; the others are what Linux systems (and so Wine)
// commonly have.
constexpr const wchar_t* kChineseFaces[] = {
    L"Microsoft YaHei UI",
    L"Microsoft YaHei",
    L"SimSun",
    L"NSimSun",
    L"Noto Sans CJK SC",
    L"Source Han Sans SC",
    L"WenQuanYi Micro Hei",
    L"Droid Sans Fallback",
};

HFONT stock_gui_font() {
  return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

// The default GUI font's description with its height at `dpi` (the stock object is made for the
// system's DPI).
LOGFONTW default_gui_font_at(int dpi) {
  LOGFONTW font{};
  ::GetObjectW(stock_gui_font(), sizeof font, &font);
  // MulDiv rounds the scaled height, e.g. -12 at a system DPI of 96 becomes -18 at 144; lfWidth 0
  // lets GDI pick the width matching that height.
  font.lfHeight = ::MulDiv(font.lfHeight, dpi, system_dpi());
  font.lfWidth = 0;
  return font;
}

// The system's message font with the height of `size`.
std::optional<LOGFONTW> message_font_like(const LOGFONTW& size) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // On failure no message-font candidate is offered and choose moves on to the Chinese faces.
  if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    return std::nullopt;
  LOGFONTW font = metrics.lfMessageFont;
  font.lfHeight = size.lfHeight;
  font.lfWidth = 0;
  return font;
}

// With a face name set, the enumeration covers only that family; the callback marks it found and
// returns 0 so enumeration stops at the first match.
bool system_has_face(const wchar_t* face) {
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  ::lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
  const HDC screen = ::GetDC(nullptr);
  if (!screen) return false;
  bool found = false;
  ::EnumFontFamiliesExW(
      screen, &query,
      [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
        *reinterpret_cast<bool*>(found) = true;
        return 0;
      },
      reinterpret_cast<LPARAM>(&found), 0);
  ::ReleaseDC(nullptr, screen);
  return found;
}

// The Chinese UI faces the system has, each with the size of `size`.
std::vector<LOGFONTW> chinese_faces_like(const LOGFONTW& size) {
  std::vector<LOGFONTW> fonts;
  for (const wchar_t* face : kChineseFaces) {
    if (!system_has_face(face)) continue;
    // Copying `size` keeps its height and other fields; only the charset, pitch and face are
    // replaced.
    LOGFONTW font = size;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    ::lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    fonts.push_back(font);
  }
  return fonts;
}

}  // namespace

bool draws_every_character(HFONT font, const std::wstring& text) {
  if (text.empty()) return true;
  const HDC screen = ::GetDC(nullptr);
  if (!screen) return false;
  // The old object is put back before the DC is released, since the screen DC is shared.
  const HGDIOBJ old = ::SelectObject(screen, font);
  std::vector<WORD> glyphs(text.size());
  const DWORD got = ::GetGlyphIndicesW(screen, text.c_str(), static_cast<int>(text.size()),
                                       glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
  ::SelectObject(screen, old);
  ::ReleaseDC(nullptr, screen);
  if (got == GDI_ERROR) return false;
  // GGI_MARK_NONEXISTING_GLYPHS makes each missing character come back as 0xFFFF.
  for (WORD g : glyphs)
    if (g == 0xFFFF) return false;
  return true;
}

WindowFont WindowFont::choose(int dpi, const std::wstring& texts) {
  if (dpi == system_dpi() && draws_every_character(stock_gui_font(), texts))
    return WindowFont(stock_gui_font(), false);
  const LOGFONTW default_font = default_gui_font_at(dpi);
  std::vector<LOGFONTW> candidates = {default_font};
  if (const auto message = message_font_like(default_font)) candidates.push_back(*message);
  for (const LOGFONTW& face : chinese_faces_like(default_font)) candidates.push_back(face);
  for (const LOGFONTW& candidate : candidates) {
    // Each candidate is wrapped as owned, so a rejected one is deleted when the loop moves on.
    WindowFont font(::CreateFontIndirectW(&candidate), true);
    if (font.get() && draws_every_character(font.get(), texts)) return font;
  }
  if (dpi == system_dpi()) return WindowFont(stock_gui_font(), false);
  return WindowFont(::CreateFontIndirectW(&default_font), true);
}

WindowFont::WindowFont(WindowFont&& other) noexcept
    : font_(std::exchange(other.font_, nullptr)), owned_(std::exchange(other.owned_, false)) {}

WindowFont& WindowFont::operator=(WindowFont&& other) noexcept {
  // Without this check, release would delete the font that is about to be taken from `other`.
  if (this != &other) {
    release();
    font_ = std::exchange(other.font_, nullptr);
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

WindowFont::~WindowFont() {
  release();
}

void WindowFont::release() {
  // The reset leaves the object empty, so a later destructor call does nothing.
  if (owned_ && font_) ::DeleteObject(font_);
  font_ = nullptr;
  owned_ = false;
}

}  // namespace orvane
