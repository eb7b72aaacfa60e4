// The colour decision both windows draw their labels with.
#include <gtest/gtest.h>

#include "window/contract/contrast.h"

namespace orvane {
namespace {

TEST(Contrast, RatiosAsWcagGivesThem) {
  struct Case {
    Rgb a, b;
    double ratio;
  };
  // Reference values from the WCAG contrast formula.
  const Case cases[] = {
      {{0, 0, 0}, {255, 255, 255}, 21.0},        {{255, 255, 255}, {0, 0, 0}, 21.0},
      {{0, 0, 255}, {255, 255, 255}, 8.592},     {{0, 0, 0}, {0, 0, 0}, 1.0},
      {{119, 119, 119}, {255, 255, 255}, 4.478}, {{0, 0, 255}, {53, 53, 53}, 1.428},
      {{0, 0, 0}, {240, 240, 240}, 18.43},       {{0, 0, 0}, {53, 53, 53}, 1.712},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(contrast_ratio(c.a, c.b), c.ratio, 0.01)
        << c.a.red << "," << c.a.green << "," << c.a.blue << " on " << c.b.red;
}

TEST(Contrast, TheTablesColourIsKeptWhereItReadsAndReplacedWhereItDoesNot) {
  const Rgb light_face{240, 240, 240}, dark_face{53, 53, 53}, mid_grey{118, 118, 118};
  const Rgb light_text{238, 238, 236}, light_link{42, 130, 218}, pale_link{128, 170, 255};
  struct Case {
    const char* what;
    Rgb table, theme, background, drawn;
  };
  const Case cases[] = {
      {"light theme, label", kLabelColour, {0, 0, 0}, light_face, kLabelColour},
      {"light theme, credit line", kCreditColour, {0, 0, 255}, light_face, kCreditColour},
      // Kept even where the theme has another colour of its own: the table's reads.
      {"light theme with its own link colour", kCreditColour, light_link, light_face,
       kCreditColour},
      {"dark theme, label", kLabelColour, light_text, dark_face, light_text},
      {"dark theme, credit line", kCreditColour, pale_link, dark_face, pale_link},
      // Adwaita-dark's link colour reads below 4.5:1 on its face: white reads.
      {"dark theme with a dim link colour", kCreditColour, light_link, dark_face, {255, 255, 255}},
      {"mid grey, nothing of the theme reads", kCreditColour, mid_grey, mid_grey, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rgb drawn = readable_text_colour(c.table, c.theme, c.background);
    EXPECT_EQ(drawn, c.drawn) << c.what;
    EXPECT_GE(contrast_ratio(drawn, c.background), kMinimumContrast) << c.what;
  }
}

// Whatever the background, the text drawn reads at least 4.5:1.
TEST(Contrast, EveryBackgroundGetsAReadableText) {
  for (int v = 0; v < 256; v += 5)
    for (const Rgb background : {Rgb{v, v, v}, Rgb{v, 0, 255 - v}, Rgb{255, v, 0}}) {
      const Rgb drawn = readable_text_colour(kCreditColour, background, background);
      EXPECT_GE(contrast_ratio(drawn, background), kMinimumContrast) << v;
    }
}

}  // namespace
}  // namespace orvane
