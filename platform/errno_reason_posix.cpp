/*
 * Turns an error number into a Reason by the step that met it, so the same number can mean
 * different things at the source and at the target. At a new name, a refusal counts as the name's
 * own only when nothing stands there and its folder exists.
 */
#include "platform/errno_reason_posix.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/path_rules.h"

namespace orvane::errno_reason {

Reason at_source(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return {Why::kSourceGone, e};
    case EACCES:
    case EPERM:
      return {Why::kNoPermission, e};
    case ENAMETOOLONG:
      return {Why::kPathTooLong, e};
    default:
      return {Why::kSystem, e};
  }
}

Reason at_target(int e) {
  switch (e) {
    case ENOSPC:
    case EDQUOT:
      return {Why::kNoSpace, e};
    case EACCES:
    case EPERM:
      return {Why::kNoPermission, e};
    case ENAMETOOLONG:
      return {Why::kPathTooLong, e};
    case EILSEQ:
      return {Why::kNameRefused, e};
    default:
      return {Why::kSystem, e};
  }
}

Reason at_new_name(int e, const std::string& path) {
  if (e == EINVAL || e == EPERM || e == ENOENT) {
    struct stat st;
    // lstat, not stat: a dangling link still stands at the name, so the name is not free.
    const bool free = ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
    if (free && ::stat(posix_folder_of(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return {Why::kNameRefused, e};
  }
  return at_target(e);
}

}  // namespace orvane::errno_reason
