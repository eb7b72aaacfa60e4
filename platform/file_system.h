// The file-system layer the sorting code is written against. One implementation per operating
// system (file_system_linux.cpp, file_system_win32.cpp); tests use in-memory fakes.
//
// Paths and names are byte strings: on Linux the file system's own bytes (UTF-8 or raw), never
// converted; on Windows UTF-8, whatever the ANSI code page, which the layer turns into UTF-16 at
// the system's calls and back.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Attribute bits as Windows reports them; the POSIX layer maps its file types onto the same word.
namespace attr {
constexpr std::uint32_t kReadOnly = 0x01;
constexpr std::uint32_t kHidden = 0x02;
constexpr std::uint32_t kSystem = 0x04;
constexpr std::uint32_t kDirectory = 0x10;
constexpr std::uint32_t kArchive = 0x20;
constexpr std::uint32_t kReparsePoint = 0x400;
constexpr std::uint32_t kInvalid = 0xFFFFFFFFu;
// The bits an attribute query keeps, and the bits that put an entry on the file list.
constexpr std::uint32_t kListed = kReadOnly | kHidden | kSystem | kDirectory | kArchive;  // 0x37
// What the POSIX layer delivers for FIFOs, sockets and devices: none of the listed bits.
constexpr std::uint32_t kDevice = 0x40;
}  // namespace attr

// Who a file or folder is, independent of the path used to reach it.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
  friend auto operator<=>(const FileId&, const FileId&) = default;
};

// Why an operation of this layer did not do what it was asked, in the terms the program words
// for its user. The layer decides the kind from what it was doing when the system refused (a
// missing file is a source gone when the source was being opened); the system's own error number
// goes with it, so that the words for a kind the program has none of come from the system.
enum class Why : std::uint8_t {
  kNone,              // nothing went wrong
  kFolderBlocked,     // a file that is no folder stands where a folder must be made
  kNameRefused,       // the target's file system does not take the name
  kNoSpace,           // the target's file system is full, or the user's quota on it
  kReadOnlyTarget,    // a read-only file stands at the target; it was not replaced
  kHiddenTarget,      // a hidden file stands at the target (Windows); it was not replaced
  kNoPermission,      // the system refused access to the source or to the target's folder
  kSourceGone,        // the source file is no longer there
  kNotRegular,        // the source is no regular file (a pipe, a device) and cannot be copied
  kPathTooLong,       // a path or a name is longer than the system takes
  kChangedAfterCopy,  // a move: the source or its copy changed before the source could go
  kKeptBySystem,      // a folder the system keeps for itself at a volume's root (lost+found,
                      // System Volume Information, $RECYCLE.BIN) that could not be read
  kSystem,            // anything else: the error number says what
};

struct Reason {
  Why why = Why::kNone;
  // errno on POSIX, GetLastError() on Windows; 0 where the layer decided without the system
  // (a read-only target it will not replace, a copy that changed).
  int error = 0;

  bool ok() const { return why == Why::kNone; }
  friend bool operator==(const Reason&, const Reason&) = default;
  friend bool operator==(const Reason& r, Why w) { return r.why == w; }
};

// Name prefix of the temporary files a copy writes beside its target before renaming them over
// it. Only an interrupted copy can leave one behind.
inline constexpr char kTemporaryPrefix[] = ".orvane-part-";

// The reason of an operation that did what it was asked.
inline constexpr Reason kNoFailure{};

// What a copy or a move did with its target.
enum class Transfer {
  kDone,            // the file now stands at the target, complete
  kAlreadyThere,    // the target is the file itself (or a hard link of it): nothing was done
  kTargetIsFolder,  // a folder stands at the target: nothing was done
  kFailed,          // anything else: nothing at the target was replaced or damaged
};

// A transfer's outcome, and why when it failed.
struct Outcome {
  Transfer transfer = Transfer::kFailed;
  Reason reason = {};  // Why::kNone unless `transfer` is kFailed
  // Who the file now at the target is, where the layer learnt it while placing the file (a copy
  // it wrote); nothing where it would have to ask the system again (a rename).
  std::optional<FileId> placed = std::nullopt;

  static Outcome failed(Reason reason) { return {Transfer::kFailed, reason}; }
  static Outcome failed(Why why, int error = 0) { return failed(Reason{why, error}); }
  static Outcome done(std::optional<FileId> placed = std::nullopt) {
    return {Transfer::kDone, {}, placed};
  }
  bool carried_out() const {
    return transfer == Transfer::kDone || transfer == Transfer::kAlreadyThere;
  }
  friend bool operator==(const Outcome& o, Transfer t) { return o.transfer == t; }
};

// A moved file whose source stayed where it was after all, and why.
struct KeptSource {
  std::string source;
  Reason reason;
};

// An open listing of one folder's entries. Destroying it closes it. A listing holds one open
// handle of the system; it stays valid while the FileSystem that opened it lives.
class FolderListing {
 public:
  virtual ~FolderListing() = default;
  // The next entry in the order the system delivers them: its own name and the attribute word
  // that came with it. False once there is none: at the end of the folder, or because the system
  // failed to deliver the rest, which failure() then tells.
  virtual bool next(std::string& name, std::uint32_t& attributes) = 0;
  // Why the listing stopped before the folder's end; Why::kNone while it has not stopped or when
  // it reached the end.
  virtual Reason failure() const = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // --- Text forms of this platform -------------------------------------------------------------
  virtual char separator() const = 0;
  // True when byte `b` opens a two-byte character in the platform's encoding (never, on either
  // platform now: UTF-8 never puts a separator, a dot or a space inside a character).
  virtual bool is_lead_byte(unsigned char b) const = 0;
  // The form in which a folder picked as the source is held (a Windows drive root "C:\" -> "C:").
  virtual std::string source_folder_form(const std::string& picked) const = 0;
  // The path of `name` inside the scanned folder `folder`.
  virtual std::string child(const std::string& folder, const std::string& name) const = 0;
  // Byte offset in `item` where its file name's extension (its dot) starts, or item.size().
  virtual std::size_t extension_start(const std::string& item) = 0;

  // --- Scan ------------------------------------------------------------------------------------
  // Opens a listing of every entry of the folder `folder` (as the scan holds it: a drive root
  // as "C:"), "." and ".." included where the system delivers them. Null when the folder cannot
  // be listed, and `why` says why (Why::kKeptBySystem for a folder the system keeps for itself
  // at a volume's root); `why` is left alone on success.
  virtual std::unique_ptr<FolderListing> open_listing(const std::string& folder, Reason& why) = 0;
  // The attribute word of `path`, following links, reduced to attr::kListed; attr::kInvalid
  // when it cannot be read, and then `why` says why; `why` is left alone on success.
  virtual std::uint32_t attributes(const std::string& path, Reason& why) = 0;
  // Identity of the file or folder at `path`, following links; nothing when it cannot be read.
  // Some file systems (FUSE ones among them) give each spelling of one name its own identity:
  // equal identities mean one file, different ones do not prove two.
  virtual std::optional<FileId> identity(const std::string& path) = 0;
  // A key under which every spelling that a case-insensitive file system takes for the same path
  // compares equal (letters folded to one case). Folding more than a file system does is
  // harmless to callers that only use the key to be careful.
  virtual std::string case_key(const std::string& path) const = 0;

  // --- Run -------------------------------------------------------------------------------------
  // Makes one folder whose parent exists. Fine (Why::kNone) when a folder stands at `path`
  // afterwards, also one that stood there before; otherwise why there is none (kFolderBlocked
  // when something that is no folder stands there).
  virtual Reason create_folder(const std::string& path) = 0;
  // Copies the regular file `from` to `to`, replacing a file that stands there, unless that file
  // is read-only (on POSIX: its mode has no write bit at all). A replaced file stays whole until
  // the complete copy takes its place; on any failure nothing at `to` has changed. Keeping the
  // source's permission bits and times is best effort: complete contents make a done copy.
  virtual Outcome copy_file(const std::string& from, const std::string& to) = 0;
  // Moves the file `from` to `to`: a plain move that never replaces anything, else the copy above
  // followed by the removal of the source once the copy is safe on disk. The removal may wait
  // until finish_moves(); it happens only while the copy still stands at `to` and `from` is
  // still the file that was copied.
  virtual Outcome move_file(const std::string& from, const std::string& to) = 0;
  // Completes what moves have left pending (sources whose removal waits for their copies to be
  // on disk). Called once at the end of a run, before it reports. Returns the moves since the
  // last call that kept their source after all (their copies could not be made safe, or the
  // source or the copy changed meanwhile), in the order they were made, with why: those files
  // are still where they were. Their copies stay at their targets.
  virtual std::vector<KeptSource> finish_moves() = 0;

  // The system's own words for one of its error numbers (as a Reason carries it), in the user's
  // language where the system has them, in this platform's text encoding; no line break at the
  // end. Empty when the system has none.
  virtual std::string system_message(int error) const = 0;
};

// The real file system of the platform this program was built for.
std::unique_ptr<FileSystem> make_system_file_system();

}  // namespace orvane
