// The closing message: its first line, the files it names with why, the count of the rest, and
// the details that hold every file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sorting/closing_message.h"
#include "testing/closing_message.h"
#include "window/contract/texts.h"

namespace orvane {
namespace {

// Splits on each '\n' and keeps empty parts: "a\n" gives {"a", ""} and "" gives {""}, so the
// counts include a trailing empty line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

// Files /in/f0 to /in/f(n-1), all with the same reason, in that order.
std::vector<Unsorted> unsorted(int n, const std::string& reason) {
  std::vector<Unsorted> out;
  for (int i = 0; i < n; ++i) out.push_back({"/in/f" + std::to_string(i), reason});
  return out;
}

TEST(ClosingMessage, EverythingSortedSaysSoAndNothingMore) {
  const ClosingMessage m = closing_message({});
  EXPECT_EQ(m.message, native_text("恭喜您，分类完成"));
  EXPECT_EQ(m.details, "");
}

TEST(ClosingMessage, NamesUpToTenFilesInTheGivenOrderAndCountsTheRest) {
  struct Case {
    int files;
    std::size_t lines;  // below the first line
    const char* rest;   // the last line, when some are not named
  };
  // At most ten files are named. With 11 files there are ten named lines plus the line for the
  // rest, 11 below the first line; 5000 files also give 11, with 4990 counted.
  const Case cases[] = {{1, 1, nullptr},
                        {10, 10, nullptr},
                        {11, 11, "……另有 1 个文件未列出。"},
                        {5000, 11, "……另有 4990 个文件未列出。"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files);
    std::vector<Unsorted> files = unsorted(c.files, "why");
    // The first file gets a reason of its own, so the details show two groups whenever there are
    // at least two files.
    files[0].reason = "first why";
    const ClosingMessage m = closing_message(files);
    const std::vector<std::string> lines = lines_of(m.message);
    ASSERT_EQ(lines.size(), 1 + c.lines);
    EXPECT_EQ(lines[0], native_text("分类完成，但有 " + std::to_string(c.files) +
                                    " 个文件未能复制或移动，它们仍在原处。"));
    const std::string dash = native_text(" — ");
    EXPECT_EQ(lines[1], "/in/f0" + dash + "first why");
    const std::size_t named = std::min<std::size_t>(c.files, 10);
    for (std::size_t i = 1; i < named; ++i)
      EXPECT_EQ(lines[1 + i], "/in/f" + std::to_string(i) + dash + "why");
    if (c.rest) {
      EXPECT_EQ(lines.back(), native_text(c.rest));
    }

    // The details: how many files each reason kept back, then every file.
    const std::vector<std::string> details = lines_of(m.details);
    const bool two_reasons = c.files > 1;
    // The details hold one summary line per reason, an empty line, then every file. For 11 files
    // that is 2 + 1 + 11 = 14 lines.
    const std::size_t summary = two_reasons ? 2 : 1;
    ASSERT_EQ(details.size(), summary + 1 + static_cast<std::size_t>(c.files));
    EXPECT_EQ(details[0], native_text("first why（1 个文件）"));
    if (two_reasons) {
      EXPECT_EQ(details[1], native_text("why（" + std::to_string(c.files - 1) + " 个文件）"));
    }
    EXPECT_EQ(details[summary], "");
    for (int i = 0; i < c.files; ++i)
      EXPECT_EQ(details[summary + 1 + static_cast<std::size_t>(i)],
                "/in/f" + std::to_string(i) + dash + (i == 0 ? "first why" : "why"));
  }
}

}  // namespace
}  // namespace orvane
