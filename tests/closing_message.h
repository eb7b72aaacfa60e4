// The run's closing message, as the tests write and read it.
#pragma once

#include <string>

#include "window/contract/texts.h"

namespace orvane::testing {

// The closing message of a run that left `left` items where they were.
inline std::string closing_message(std::size_t left) {
  if (left == 0) return native_text(kMessageDone);
  return native_text(std::string(kMessageSomeLeftBefore) + std::to_string(left) +
                     std::string(kMessageSomeLeftAfter));
}

// How many items a closing message says were left; -1 when it is no closing message.
inline long left_in(const std::string& message) {
  if (message == native_text(kMessageDone)) return 0;
  const std::string before = native_text(kMessageSomeLeftBefore);
  const std::string after = native_text(kMessageSomeLeftAfter);
  if (message.size() <= before.size() + after.size() || message.rfind(before, 0) != 0 ||
      message.compare(message.size() - after.size(), after.size(), after) != 0)
    return -1;
  const std::string digits =
      message.substr(before.size(), message.size() - before.size() - after.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return -1;
  const long n = std::stol(digits);
  return n > 0 && closing_message(static_cast<std::size_t>(n)) == message ? n : -1;
}

}  // namespace orvane::testing
