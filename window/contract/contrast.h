// Which colour a text of the control table is drawn in, so that it reads in any theme: the same
// decision for every window.
#pragma once

namespace orvane {

// An sRGB colour, each channel 0..255.
struct Rgb {
  int red, green, blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colours the control table gives its texts: the path labels 标签1 and 标签2 are black, the
// credit line 标签3 is blue.
inline constexpr Rgb kLabelColour{0, 0, 0};
inline constexpr Rgb kCreditColour{0, 0, 255};

// The least contrast a text must have against its background (WCAG 2's level AA for text).
inline constexpr double kMinimumContrast = 4.5;

// The relative luminance of `colour`, 0 (black) to 1 (white), as WCAG 2 defines it: each channel
// linearised from sRGB, then weighted 0.2126, 0.7152, 0.0722.
double relative_luminance(Rgb colour);

// The contrast ratio of two colours, 1 (the same luminance) to 21 (black and white), whichever
// is lighter: (L1 + 0.05) / (L2 + 0.05) with L1 the lighter one's luminance.
double contrast_ratio(Rgb a, Rgb b);

// The colour a text is drawn in over `background`. `table` (the control table's colour) is kept
// wherever it reads at least kMinimumContrast against the background, so that the default light
// theme looks exactly as the table says. Below that, `theme` (the theme's colour for this kind of
// text: its text colour for a label, its link colour for the credit line) where it reads at least
// kMinimumContrast; below that too, black or white, whichever contrasts more, which always reads
// at least 4.58:1.
Rgb readable_text_colour(Rgb table, Rgb theme, Rgb background);

}  // namespace orvane
