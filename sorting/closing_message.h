// The message a run ends with, and the words for why a file was not sorted.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace orvane {

// One file the run did not sort: where it still is, and why, in words (the platform's encoding).
struct Unsorted {
  std::string path;
  std::string reason;
};

struct ClosingMessage {
  std::string message;
  std::string details;  // for the message box's details area; empty when every file was sorted
};

// The first line of the closing message: "恭喜您，分类完成" when `left` is 0, otherwise that
// `left` files could not be copied or moved and are still where they were.
std::string closing_headline(std::size_t left);

// The closing message of a run that left `unsorted` (in list order) where they were. Below the
// headline, up to kListedInMessage lines "path — reason", then one line that counts the rest. The
// details count the files per reason (in the order the reasons first occur) and then list every
// file. Its size grows with the number of files only in the details.
ClosingMessage closing_message(const std::vector<Unsorted>& unsorted);

// The message after a listing that found `listed` files and could not read the folders in
// `unread` (in the order met): how many of each, then the same form as the closing message, with
// folders counted where it counts files.
ClosingMessage scan_message(std::size_t listed, const std::vector<Unsorted>& unread);

// Why a file was not sorted, in words: the program's own for the reasons it knows, the system's
// for the rest (`fs` gives them).
std::string reason_words(const Reason& reason, const FileSystem& fs);
// Why a file was not sorted when its extension's folder `folder_name` could not be made.
std::string folder_reason_words(const std::string& folder_name, const Reason& reason,
                                const FileSystem& fs);

}  // namespace orvane
