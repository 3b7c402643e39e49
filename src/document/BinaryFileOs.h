#pragma once

// The operating system's file calls behind TBinaryFile, and the primitives
// the recovery layer builds on (the full write, UTF-8 paths as the system's
// own, the Windows error mapping). BinaryFilePosix.cpp and BinaryFileWin32.cpp
// each implement them for one platform; CMake picks the file. Every function
// either succeeds or throws EInOutError; none leaves a handle open on failure.

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#if !defined(_WIN32)
#include <sys/types.h>
#endif

namespace folion::os {

#if defined(_WIN32)
// Paths go to the system's wide calls as UTF-16.
using Path = std::wstring;
using Handle = void*;  // HANDLE
// INVALID_HANDLE_VALUE, without including windows.h here.
inline const Handle kNoHandle = reinterpret_cast<Handle>(static_cast<std::intptr_t>(-1));

struct Target {
  bool exists = false;
  unsigned long attributes = 0;
};
// The temporary is written without sharing, so it must be closed first.
inline constexpr bool kReplaceWhileOpen = false;
#else
using Path = std::string;
using Handle = int;
constexpr Handle kNoHandle = -1;

struct Target {
  bool exists = false;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};
// Renamed while still open and locked: no moment when another program could
// take the temporary for one left over by an interrupted save.
inline constexpr bool kReplaceWhileOpen = true;
#endif

// Random names for temporary files beside a target.
class TempSuffixes {
 public:
  TempSuffixes() : random_(std::random_device{}()) {}

  std::string Next() {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix(8, '0');
    for (char& c : suffix) c = kDigits[random_() % 36];
    return suffix;
  }

 private:
  std::minstd_rand random_;
};

#if defined(_WIN32)
// A UTF-8 path as UTF-16 for the wide calls. Bytes that are not UTF-8, or a
// NUL that would cut the name short, throw EInOutError 3 (path not found).
Path Widen(const std::string& utf8);
// The calling thread's last Windows error as EInOutError.
[[noreturn]] void ThrowLastError();
#endif

void CloseQuietly(Handle handle) noexcept;
void Close(Handle handle);

// Opens an existing file read-only. Reports the file's size when it is a
// regular file, so that reads can size their buffers from it.
Handle OpenForReading(const std::string& path, std::optional<std::uint64_t>& size);
// Opens a file the program itself has just written, read-only, beside the
// handle still writing it.
Handle OpenWrittenForReading(const Path& path);
// Reads up to count bytes; 0 only at the end of the file.
std::size_t ReadSome(Handle handle, char* buffer, std::size_t count);
// Writes all of count bytes, retrying short writes; a write that accepts
// nothing is a full medium (EInOutError 101).
void WriteAll(Handle handle, const char* data, std::size_t count);
void Sync(Handle handle);
// Starts writing [offset, offset + count) of the file to the disk and does
// not wait for it, so that a later Sync has less left to do; where the system
// offers no such call, nothing. A hint: it reports no error.
void StartWriteBack(Handle handle, std::uint64_t offset, std::uint64_t count) noexcept;

// Follows symbolic links to the file a save must replace; a link may point to
// a file that does not exist yet.
Path ResolveLinks(const std::string& path);
// Tests that an existing target may be written, without changing it.
Target ExamineTarget(const Path& path);
// Creates a new, empty file beside target. The name is hidden and unique;
// the file is held (locked) against other programs until it is closed. It
// is created no more open than the replaced file (a new file: the usual
// mode), so that nobody can read it before its mode is set.
Handle CreateBeside(const Path& target, const Target& replaced, Path& tempPath);
// Gives the new file what the replaced one had (mode and owner, attributes).
void CopyPermissions(Handle handle, const Target& target);
// Puts the written temporary in the target's place. Clears from when the
// temporary has become the only copy and must not be removed.
void Replace(Path& from, const Path& to);
void RemoveQuietly(const Path& path) noexcept;

}  // namespace folion::os
