/*
 * Computes WCAG 2 luminance and contrast, then picks a text colour: the table's colour, else the
 * theme's, else black or white, each tested against the background by contrast_ratio.
 */
#include "window/contract/contrast.h"

#include <cmath>

namespace orvane {
namespace {

double linear(int channel) {
  const double c = channel / 255.0;
  // The linear segment covers dark channels: channel 10 gives 10/255 = 0.0392, below 0.04045, so
  // 0.0392/12.92 ≈ 0.0030.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double relative_luminance(Rgb colour) {
  return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

double contrast_ratio(Rgb a, Rgb b) {
  const double la = relative_luminance(a), lb = relative_luminance(b);
  // The added 0.05 keeps the ratio finite for black: white over black gives 1.05/0.05 = 21.
  return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

Rgb readable_text_colour(Rgb table, Rgb theme, Rgb background) {
  if (contrast_ratio(table, background) >= kMinimumContrast) return table;
  if (contrast_ratio(theme, background) >= kMinimumContrast) return theme;
  constexpr Rgb black{0, 0, 0}, white{255, 255, 255};
  return contrast_ratio(black, background) >= contrast_ratio(white, background) ? black : white;
}

}  // namespace orvane
