/*
 * Turns a run's unsorted files, or a scan's unread folders, into message-box text, and a Reason
 * into words. closing_message and scan_message differ only in their headline and in the words
 * naming what is counted. Both pass through named_entries, which shows the first kListedInMessage
 * entries in the message and puts per-reason counts and the full list in the details. reason_words
 * prefers the program's own text for a known Why, then the system's message for the error number,
 * then a generic text.
 */
#include "sorting/closing_message.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "window/contract/texts.h"

namespace orvane {
namespace {

// The program's own words for the reasons it names itself. Empty for kNone, kKeptBySystem and
// kSystem, which makes reason_words fall back to the error number.
std::string_view own_words(Why why) {
  switch (why) {
    case Why::kFolderBlocked:
      return kReasonFolderBlocked;
    case Why::kNameRefused:
      return kReasonNameRefused;
    case Why::kNoSpace:
      return kReasonNoSpace;
    case Why::kReadOnlyTarget:
      return kReasonReadOnlyTarget;
    case Why::kHiddenTarget:
      return kReasonHiddenTarget;
    case Why::kNoPermission:
      return kReasonNoPermission;
    case Why::kSourceGone:
      return kReasonSourceGone;
    case Why::kNotRegular:
      return kReasonNotRegular;
    case Why::kPathTooLong:
      return kReasonPathTooLong;
    case Why::kChangedAfterCopy:
      return kReasonChangedAfterCopy;
    case Why::kNone:
    case Why::kKeptBySystem:
    case Why::kSystem:
      break;
  }
  return {};
}

}  // namespace

std::string closing_headline(std::size_t left) {
  if (left == 0) return native_text(kMessageDone);
  return native_text(std::string(kMessageSomeLeftBefore) + std::to_string(left) +
                     std::string(kMessageSomeLeftAfter));
}

namespace {

// Below `headline`, up to kListedInMessage lines "path — reason", then one line that counts the
// rest (`more_after` names what it counts). The details count the entries per reason (in the
// order the reasons first occur, `count_after` naming them) and then list every entry.
ClosingMessage named_entries(std::string headline, const std::vector<Unsorted>& entries,
                             std::string_view more_after, std::string_view count_after) {
  ClosingMessage m{std::move(headline), {}};
  // With no entries the details stay empty and the message is the headline alone.
  if (entries.empty()) return m;

  const std::string between = native_text(kBetweenPathAndReason);
  const std::size_t shown = std::min(entries.size(), kListedInMessage);
  for (std::size_t i = 0; i < shown; ++i)
    m.message += '\n' + entries[i].path + between + entries[i].reason;
  // Only when entries are cut off: the closing line counts the entries.size() - shown that were
  // not listed.
  if (entries.size() > shown) {
    m.message +=
        '\n' + native_text(std::string(kMoreBefore) + std::to_string(entries.size() - shown) +
                           std::string(more_after));
  }

  // counts keeps the reasons in first-occurrence order, and slot maps each reason text to its
  // index there. For reasons A, B, A, counts ends as [(A, 2), (B, 1)]. The string_view keys point
  // into `entries`, which outlives the map.
  std::vector<std::pair<const std::string*, std::size_t>> counts;
  std::unordered_map<std::string_view, std::size_t> slot;
  for (const Unsorted& u : entries) {
    const auto [at, fresh] = slot.try_emplace(u.reason, counts.size());
    if (fresh) counts.push_back({&u.reason, 0});
    ++counts[at->second].second;
  }
  const std::string before = native_text(kCountBefore), after = native_text(count_after);
  for (const auto& [reason, n] : counts)
    m.details += *reason + before + std::to_string(n) + after + '\n';
  m.details += '\n';
  for (const Unsorted& u : entries) m.details += u.path + between + u.reason + '\n';
  // Drops the newline after the last listed entry; details is never empty here, since `entries` is
  // not.
  m.details.pop_back();
  return m;
}

}  // namespace

ClosingMessage closing_message(const std::vector<Unsorted>& unsorted) {
  return named_entries(closing_headline(unsorted.size()), unsorted, kMoreAfter, kCountAfter);
}

ClosingMessage scan_message(std::size_t listed, const std::vector<Unsorted>& unread) {
  std::string headline = native_text(std::string(kScanUnreadBefore) + std::to_string(listed) +
                                     std::string(kScanUnreadMiddle) +
                                     std::to_string(unread.size()) + std::string(kScanUnreadAfter));
  return named_entries(std::move(headline), unread, kMoreFoldersAfter, kFolderCountAfter);
}

std::string reason_words(const Reason& reason, const FileSystem& fs) {
  const std::string_view own = own_words(reason.why);
  if (!own.empty()) return native_text(own);
  // No own words and no error number, so there is nothing to ask the system for.
  if (reason.error == 0) return native_text(kReasonUnknown);
  std::string words = fs.system_message(reason.error);
  // The system has no text for this number, so the generic words carry it in brackets, e.g. "…
  // (5)".
  if (words.empty())
    words = native_text(kReasonUnknown) + " (" + std::to_string(reason.error) + ")";
  return words;
}

std::string folder_reason_words(const std::string& folder_name, const Reason& reason,
                                const FileSystem& fs) {
  return native_text(kFolderNotMadeBefore) + folder_name + native_text(kFolderNotMadeAfter) +
         reason_words(reason, fs);
}

}  // namespace orvane
