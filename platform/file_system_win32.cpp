// The file-system layer over the Windows wide calls, every path in the extended-length form.
#include "platform/file_system_win32.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/bind_function_win32.h"
#include "platform/long_path_win32.h"
#include "platform/path_rules.h"
#include "platform/wide_text_win32.h"

namespace orvane {
namespace {

// An owned handle from CreateFileW.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (ok()) ::CloseHandle(h_);
  }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  // Closes now and says whether the close succeeded: for a written file a failed close can mean
  // lost data.
  bool close() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h == INVALID_HANDLE_VALUE || ::CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

// A file this layer created and is filling, removed again unless it was put in place.
class NewFile {
 public:
  NewFile(std::string path, HANDLE h) : path_(std::move(path)), handle_(h) {}
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    if (!kept_) discard();
  }
  bool ok() const { return handle_.ok(); }
  HANDLE get() const { return handle_.get(); }
  bool close() { return handle_.close(); }
  const std::string& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  void discard() {
    if (handle_.ok()) {
      // While it is open, the file goes through its handle: exactly this file, whatever name it
      // has by then. A read-only bit set on it would refuse the removal.
      FILE_BASIC_INFO basic{};
      basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
      ::SetFileInformationByHandle(handle_.get(), FileBasicInfo, &basic, sizeof basic);
      FILE_DISPOSITION_INFO gone{TRUE};
      const bool marked =
          ::SetFileInformationByHandle(handle_.get(), FileDispositionInfo, &gone, sizeof gone);
      handle_.close();
      if (marked) return;
    }
    const std::wstring path = system_path(path_);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(path.c_str());
  }

  std::string path_;
  FileHandle handle_;
  bool kept_ = false;
};

// What an error of the system means when the source was being opened or read.
Reason at_source(DWORD e) {
  const int error = static_cast<int>(e);
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return {Why::kSourceGone, error};
    case ERROR_ACCESS_DENIED:
      return {Why::kNoPermission, error};
    case ERROR_FILENAME_EXCED_RANGE:
      return {Why::kPathTooLong, error};
    default:
      return {Why::kSystem, error};
  }
}

// What an error of the system means when the target, or its folder, was being written.
Reason at_target(DWORD e) {
  const int error = static_cast<int>(e);
  switch (e) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return {Why::kNoSpace, error};
    case ERROR_ACCESS_DENIED:
      return {Why::kNoPermission, error};
    case ERROR_FILENAME_EXCED_RANGE:
      return {Why::kPathTooLong, error};
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return {Why::kNameRefused, error};
    default:
      return {Why::kSystem, error};
  }
}

// The longest name, in UTF-16 units, that any file system of Windows takes (NTFS, exFAT, FAT32's
// long names, ReFS): the one limit on a target's length that is left with extended-length paths.
constexpr std::size_t kLongestName = 255;

// What an error of the system means when the file `to` was being made: a name longer than any
// file system takes is too long, whatever the system calls it (Windows a bad name, Wine over a
// Linux file system a name not found).
Reason at_target_named(DWORD e, const std::string& to) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      if (wide_from_utf8(file_name_of(to, '\\', no_lead_bytes)).size() > kLongestName)
        return {Why::kPathTooLong, static_cast<int>(e)};
      break;
    default:
      break;
  }
  return at_target(e);
}

// One folder being listed with FindFirstFileW / FindNextFileW, its names in UTF-8.
class Win32Listing final : public FolderListing {
 public:
  Win32Listing() = default;  // a folder without entries (a drive root may deliver none)
  Win32Listing(HANDLE h, const WIN32_FIND_DATAW& first) : h_(h), data_(first), pending_(true) {}
  ~Win32Listing() override {
    if (h_ != INVALID_HANDLE_VALUE) ::FindClose(h_);
  }

  bool next(std::string& name, std::uint32_t& attributes) override {
    if (h_ == INVALID_HANDLE_VALUE) return false;
    if (!pending_ && !::FindNextFileW(h_, &data_)) {
      const DWORD e = ::GetLastError();
      if (e != ERROR_NO_MORE_FILES) failure_ = at_source(e);
      return false;
    }
    pending_ = false;
    name = utf8_from(data_.cFileName);  // the long name, not the short alias
    attributes = data_.dwFileAttributes;
    return true;
  }

  Reason failure() const override { return failure_; }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data_{};
  bool pending_ = false;
  Reason failure_;
};

// True when `folder` is one the system keeps for itself at a drive's root ("C:\System Volume
// Information", "C:\$RECYCLE.BIN"), which only the system may read: read in its extended form,
// so that every spelling of such a path counts and nothing else does.
bool kept_by_system(const std::string& folder) {
  const std::wstring path = system_path(folder);
  // "\\?\C:\" and one name after it.
  constexpr std::size_t kRoot = 7;
  if (path.size() <= kRoot || path.compare(0, 4, L"\\\\?\\") != 0 || path[5] != L':' ||
      path[6] != L'\\' || path.find(L'\\', kRoot) != std::wstring::npos)
    return false;
  const std::wstring_view name = std::wstring_view(path).substr(kRoot);
  for (const std::wstring_view kept : {L"System Volume Information", L"$RECYCLE.BIN"})
    if (::CompareStringOrdinal(name.data(), static_cast<int>(name.size()), kept.data(),
                               static_cast<int>(kept.size()), TRUE) == CSTR_EQUAL)
      return true;
  return false;
}

FileId id_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileId{info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The folder part of `path` with its separator ("D:\out\jpg\" for "D:\out\jpg\a.jpg"). UTF-8
// never has the byte of "\" inside a character.
std::string folder_with_separator(const std::string& path) {
  return path.substr(0, path.size() - file_name_of(path, '\\', no_lead_bytes).size());
}

DWORD attributes_of(const std::string& path) {
  return ::GetFileAttributesW(system_path(path).c_str());
}

// A new file no one else has: created exclusively, open for writing and for its own removal.
HANDLE create_new(const std::string& path) {
  return ::CreateFileW(system_path(path).c_str(), GENERIC_WRITE | DELETE,
                       FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Creates a temporary beside `to` ("<folder>\.orvane-part-XXXXXX"), under the first of a few
// random names that no file has; `h` is INVALID_HANDLE_VALUE when none could be made.
std::string create_temporary_beside(const std::string& to, const char* prefix, HANDLE& h) {
  static std::uint64_t state = ::GetTickCount64() ^ (std::uint64_t{::GetCurrentProcessId()} << 32);
  const std::string folder = folder_with_separator(to);
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    std::string path = folder + prefix;
    std::uint64_t bits = state >> 16;
    for (int i = 0; i < 6; ++i, bits /= 36) path += kLetters[bits % 36];
    h = create_new(path);
    if (h != INVALID_HANDLE_VALUE) return path;
    const DWORD e = ::GetLastError();
    if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) break;
  }
  h = INVALID_HANDLE_VALUE;
  return {};
}

// A write that takes nothing without an error has met the end of the space.
Reason write_all(HANDLE out, const char* data, DWORD size) {
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(out, data, size, &written, nullptr)) return at_target(::GetLastError());
    if (written == 0) return at_target(ERROR_DISK_FULL);
    data += written;
    size -= written;
  }
  return kNoFailure;
}

// Copies all of `in`, from its start, into the empty file `out` through `buffer`.
Reason copy_contents(HANDLE in, HANDLE out, std::vector<char>& buffer) {
  if (buffer.empty()) buffer.resize(std::size_t{1} << 20);
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr))
      return at_source(::GetLastError());
    if (n == 0) return kNoFailure;
    if (const Reason written = write_all(out, buffer.data(), n); !written.ok()) return written;
  }
}

// Fills the new file `out` with the source `in` and gives it the source's time of last writing
// and attribute bits, as CopyFileW does (best effort: complete contents make the copy). A copy
// that stands in for a move is flushed to disk. Its identity goes to `copy`.
Reason fill(HANDLE in, const BY_HANDLE_FILE_INFORMATION& source, HANDLE out, bool flush,
            std::vector<char>& buffer, FileId& copy) {
  if (const Reason copied = copy_contents(in, out, buffer); !copied.ok()) return copied;
  FILE_BASIC_INFO basic{};
  basic.LastWriteTime.LowPart = source.ftLastWriteTime.dwLowDateTime;
  basic.LastWriteTime.HighPart = static_cast<LONG>(source.ftLastWriteTime.dwHighDateTime);
  constexpr DWORD kCopied = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  basic.FileAttributes = (source.dwFileAttributes & kCopied) ? (source.dwFileAttributes & kCopied)
                                                             : FILE_ATTRIBUTE_NORMAL;
  (void)::SetFileInformationByHandle(out, FileBasicInfo, &basic, sizeof basic);
  if (flush && !::FlushFileBuffers(out)) return at_target(::GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(out, &info)) return at_target(::GetLastError());
  copy = id_of(info);
  return kNoFailure;
}

}  // namespace

bool Win32FileSystem::is_lead_byte(unsigned char) const {
  return false;  // UTF-8
}

std::string Win32FileSystem::source_folder_form(const std::string& picked) const {
  return drive_root_source_form(picked);
}

std::string Win32FileSystem::child(const std::string& folder, const std::string& name) const {
  return folder + "\\" + name;
}

// The shell's own rule, on the wide form of the item; where it puts the dot is mapped back to
// the UTF-8 bytes.
std::size_t Win32FileSystem::extension_start(const std::string& item) {
  using FindExtension = wchar_t*(WINAPI*)(const wchar_t*);
  // Bound the first time a run needs it; it stays bound.
  static const auto find_extension = reinterpret_cast<FindExtension>(
      reinterpret_cast<void*>(bind_function("shlwapi.dll", "PathFindExtensionW")));
  const std::wstring wide = wide_from_utf8(item);
  const wchar_t* at = find_extension(wide.c_str());
  if (!at || *at == L'\0') return item.size();
  return utf8_length(wide, static_cast<std::size_t>(at - wide.c_str()));
}

std::unique_ptr<FolderListing> Win32FileSystem::open_listing(const std::string& folder,
                                                             Reason& why) {
  WIN32_FIND_DATAW first;
  const HANDLE h = ::FindFirstFileW(system_path(child(folder, "*")).c_str(), &first);
  if (h != INVALID_HANDLE_VALUE) return std::make_unique<Win32Listing>(h, first);
  const DWORD e = ::GetLastError();
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES)
    return std::make_unique<Win32Listing>();
  why = e == ERROR_ACCESS_DENIED && kept_by_system(folder) ? Reason{Why::kKeptBySystem, int(e)}
                                                           : at_source(e);
  return nullptr;
}

std::uint32_t Win32FileSystem::attributes(const std::string& path, Reason& why) {
  const DWORD a = attributes_of(path);
  if (a == INVALID_FILE_ATTRIBUTES) {
    why = at_source(::GetLastError());
    return attr::kInvalid;
  }
  return a & attr::kListed;
}

std::optional<FileId> Win32FileSystem::identity(const std::string& path) {
  FileHandle h(::CreateFileW(system_path(path).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!h.ok() || !::GetFileInformationByHandle(h.get(), &info)) return std::nullopt;
  return id_of(info);
}

Reason Win32FileSystem::create_folder(const std::string& path) {
  if (::CreateDirectoryW(system_path(path).c_str(), nullptr)) return kNoFailure;
  const DWORD e = ::GetLastError();
  if (e == ERROR_ALREADY_EXISTS) {
    const DWORD a = attributes_of(path);
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return kNoFailure;
    return {Why::kFolderBlocked, static_cast<int>(e)};
  }
  return at_target(e);
}

// Letters folded as Windows folds names: through the wide form, upper case.
std::string Win32FileSystem::case_key(const std::string& path) const {
  std::wstring wide = wide_from_utf8(path);
  if (wide.empty()) return path;
  ::CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

Win32FileSystem::~Win32FileSystem() {
  remove_moved_sources();
}

Outcome Win32FileSystem::copy_file(const std::string& from, const std::string& to) {
  return copy_replacing(from, to, nullptr);
}

// The copy's safety rule: the file itself (or a hard link of it), a folder, or a file that
// CopyFileW would refuse to replace (read-only or hidden) at the target is left alone; a file
// that stands there stays whole until the complete copy takes its name; on any failure nothing
// under the target's name has changed and no temporary is left. With `placement` the copy stands
// in for a move: it is flushed before it takes the name, and who the source and the copy are is
// noted for the removal of the source.
Outcome Win32FileSystem::copy_replacing(const std::string& from, const std::string& to,
                                        Placement* placement) {
  FileHandle in(::CreateFileW(system_path(from).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in.ok()) return Outcome::failed(at_source(::GetLastError()));
  BY_HANDLE_FILE_INFORMATION source;
  if (!::GetFileInformationByHandle(in.get(), &source))
    return Outcome::failed(at_source(::GetLastError()));
  if (source.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Outcome::failed(Why::kNotRegular);
  const FileId source_id = id_of(source);
  const bool flush = placement != nullptr;
  FileId copy_id;

  // Nothing stands at the target: the copy is made there directly, with a creation that fails
  // rather than replace a file that appeared meanwhile.
  if (attributes_of(to) == INVALID_FILE_ATTRIBUTES && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
    NewFile out(to, create_new(to));
    if (out.ok()) {
      if (const Reason filled = fill(in.get(), source, out.get(), flush, buffer_, copy_id);
          !filled.ok())
        return Outcome::failed(filled);
      if (!out.close()) return Outcome::failed(at_target(::GetLastError()));
      out.keep();
      if (placement) *placement = {source_id, copy_id};
      return Outcome::done(copy_id);
    }
    const DWORD e = ::GetLastError();
    if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS)
      return Outcome::failed(at_target_named(e, to));
  }

  const DWORD standing = attributes_of(to);
  if (standing == INVALID_FILE_ATTRIBUTES)
    return Outcome::failed(at_target_named(::GetLastError(), to));
  if (standing & FILE_ATTRIBUTE_DIRECTORY) return {Transfer::kTargetIsFolder};
  if (identity(to) == source_id) return {Transfer::kAlreadyThere};
  if (standing & FILE_ATTRIBUTE_READONLY) return Outcome::failed(Why::kReadOnlyTarget);
  if (standing & FILE_ATTRIBUTE_HIDDEN) return Outcome::failed(Why::kHiddenTarget);

  // A file stands there: the copy is written beside it and renamed over it once complete.
  HANDLE h = INVALID_HANDLE_VALUE;
  std::string temporary = create_temporary_beside(to, kTemporaryPrefix, h);
  if (h == INVALID_HANDLE_VALUE) return Outcome::failed(at_target(::GetLastError()));
  NewFile out(std::move(temporary), h);
  if (const Reason filled = fill(in.get(), source, out.get(), flush, buffer_, copy_id);
      !filled.ok())
    return Outcome::failed(filled);
  if (!out.close()) return Outcome::failed(at_target(::GetLastError()));
  if (!::MoveFileExW(system_path(out.path()).c_str(), system_path(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Outcome::failed(at_target(::GetLastError()));
  out.keep();
  if (placement) *placement = {source_id, copy_id};
  return Outcome::done(copy_id);
}

// A plain move within a volume, which never replaces anything; else (across volumes, or onto a
// standing file) the copy above, flushed, and the source removed later by finish_moves() or
// once a batch has gathered.
Outcome Win32FileSystem::move_file(const std::string& from, const std::string& to) {
  if (::MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), 0)) {
    // Wine renames a file onto another name of itself (a hard link) as a success that changes
    // nothing, where Windows refuses: then the source is still there.
    if (attributes_of(from) != INVALID_FILE_ATTRIBUTES) {
      const auto source = identity(from);
      if (source && source == identity(to)) return {Transfer::kAlreadyThere};
    }
    return Outcome::done();
  }
  // The copy that stands in for the move says why when it cannot be made.
  Placement placed;
  const Outcome copied = copy_replacing(from, to, &placed);
  if (copied.transfer != Transfer::kDone) return copied;
  pending_.push_back({from, to, placed});
  if (pending_.size() >= kBatchFiles) remove_moved_sources();
  return copied;
}

std::vector<KeptSource> Win32FileSystem::finish_moves() {
  remove_moved_sources();
  return std::exchange(kept_sources_, {});
}

void Win32FileSystem::remove_moved_sources() {
  for (const PendingRemoval& p : pending_)
    if (const Reason removed = remove_source(p); !removed.ok())
      kept_sources_.push_back({p.source, removed});
  pending_.clear();
}

// A source goes only while its flushed copy still stands at the target and the source is still
// the file that was copied. A read-only source goes too, as a plain move would take it.
Reason Win32FileSystem::remove_source(const PendingRemoval& p) {
  if (identity(p.target) != p.placed.copy) return {Why::kChangedAfterCopy, 0};
  // A source gone meanwhile (removed under another name it was listed by) is said to be gone.
  const std::optional<FileId> source = identity(p.source);
  if (!source) return at_source(::GetLastError());
  if (source != p.placed.source) return {Why::kChangedAfterCopy, 0};
  const std::wstring source_path = system_path(p.source);
  const DWORD a = ::GetFileAttributesW(source_path.c_str());
  const bool read_only = a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
  if (read_only) ::SetFileAttributesW(source_path.c_str(), a & ~FILE_ATTRIBUTE_READONLY);
  if (::DeleteFileW(source_path.c_str())) return kNoFailure;
  const DWORD e = ::GetLastError();
  if (read_only) ::SetFileAttributesW(source_path.c_str(), a);
  return at_source(e);
}

std::string Win32FileSystem::system_message(int error) const {
  wchar_t* words = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::wstring wide(words ? words : L"", n);
  if (words) ::LocalFree(words);
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' '))
    wide.pop_back();
  return utf8_from(wide);
}

std::unique_ptr<FileSystem> make_system_file_system() {
  return std::make_unique<Win32FileSystem>();
}

}  // namespace orvane
