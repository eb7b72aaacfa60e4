// File list extraction: the recursive scan and the click handler of the extract button.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "window/contract/control_ops.h"

namespace orvane {

using FileListSink = std::function<void(const std::string& path)>;

// Something under the source whose files could not be listed: a folder that could not be opened
// or listed to its end (the source itself among them), or an entry whose kind could not be read.
struct Unread {
  std::string path;
  Reason reason;
};

// Appends the full path of every file under `folder`, at any depth, to `sink`: a folder's files
// before anything from its subfolders, subfolders depth first in the order they are delivered,
// one search open at a time. `each_folder`, when given, is called before each folder is opened.
// Returns, in the order met, what could not be read; folders the system keeps for itself at a
// volume's root (Why::kKeptBySystem) are passed over and not returned. Empty when every folder
// was read to its end.
std::vector<Unread> 列出文件(const std::string& folder, FileSystem& fs, const FileListSink& sink,
                             const std::function<void()>& each_folder = {});

void 提取文件名按钮_被单击(ControlOps& ui, FileSystem& fs);

}  // namespace orvane
