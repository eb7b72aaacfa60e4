// Reading a run's closing message back, for tests: its first line, the count it gives, and the
// files it names with their reasons.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sorting/closing_message.h"
#include "window/contract/texts.h"

namespace orvane::testing {

// The first line of a message.
inline std::string headline(const std::string& message) {
  return message.substr(0, message.find('\n'));
}

// The first line of each message.
inline std::vector<std::string> headlines(const std::vector<std::string>& messages) {
  std::vector<std::string> out;
  for (const std::string& m : messages) out.push_back(headline(m));
  return out;
}

// How many items a closing message says were left; -1 when it is no closing message.
inline long left_in(const std::string& message) {
  const std::string first = headline(message);
  if (first == closing_headline(0)) return 0;
  const std::string before = native_text(kMessageSomeLeftBefore);
  const std::string after = native_text(kMessageSomeLeftAfter);
  if (first.size() <= before.size() + after.size() || first.rfind(before, 0) != 0 ||
      first.compare(first.size() - after.size(), after.size(), after) != 0)
    return -1;
  const std::string digits =
      first.substr(before.size(), first.size() - before.size() - after.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return -1;
  const long n = std::stol(digits);
  return n > 0 && closing_headline(static_cast<std::size_t>(n)) == first ? n : -1;
}

// The lines "path — reason" of a text (a message below its first line, or a details area), as
// (path, reason); other lines are passed over.
inline std::vector<std::pair<std::string, std::string>> named_files(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::string between = native_text(kBetweenPathAndReason);
  std::size_t start = text.find('\n');
  while (start != std::string::npos) {
    const std::size_t end = text.find('\n', start + 1);
    const std::string line =
        text.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    const std::size_t at = line.rfind(between);
    if (at != std::string::npos)
      out.push_back({line.substr(0, at), line.substr(at + between.size())});
    start = end;
  }
  return out;
}

}  // namespace orvane::testing
