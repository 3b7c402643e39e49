#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace folion {

// Input/output failure. Codes 2..5, 100 and 101 carry fixed messages; any other
// code reads "I/O error %d".
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(int errorCode);
  int ErrorCode() const noexcept { return errorCode_; }

  static std::string MessageFor(int errorCode);
  // Maps an errno value onto the codes above; an errno without a cause of its
  // own is returned unchanged.
  static int CodeFromErrno(int err) noexcept;
  // The error for a failed system call. An unmapped errno always reads
  // "I/O error %d", even where its number equals one of the fixed codes
  // (EIO is 5 on Linux and must not read "File access denied").
  static EInOutError FromErrno(int err);
#if defined(_WIN32)
  // The same for a Windows system error code (GetLastError()): codes 2..5 are
  // the causes themselves; an unmapped code reads "I/O error %d".
  static EInOutError FromWindowsError(unsigned long err);
#endif

 private:
  EInOutError(int errorCode, const std::string& message);
  int errorCode_;
};

enum TBinaryFileMode : std::uint8_t { bmRead = 0, bmWrite = 1, bmScan = 2 };

// One disk file read or written front to back through six typed primitives.
//
// bmRead opens an existing file read-only (shared with other processes).
// bmScan reads as bmRead does, without working out the content hash: for a
// reader that only looks through the file.
// bmWrite never touches the target until Commit(): the bytes go to a new
// temporary file in the same folder, which Commit() flushes to disk and renames
// over the target. Destroying an uncommitted writer removes the temporary, so a
// failed save leaves the previous file as it was.
class TBinaryFile final {
 public:
  TBinaryFile(std::string fileName, TBinaryFileMode mode);
  ~TBinaryFile();
  TBinaryFile(const TBinaryFile&) = delete;
  TBinaryFile& operator=(const TBinaryFile&) = delete;

  const std::string& FileName() const noexcept { return fileName_; }
  TBinaryFileMode Mode() const noexcept { return mode_; }

  std::uint8_t ReadByte();
  std::int32_t ReadInteger();
  // length must not be negative; a huge length in a short file fails with
  // "Read beyond end of file" without allocating the whole length first.
  std::string ReadString(std::int32_t length);
  // The next length bytes where they lie in the read buffer, valid until the
  // next read; the buffer grows for a longer one. Fails as ReadString does.
  std::string_view ReadView(std::size_t length);

  void WriteByte(std::uint8_t value);
  void WriteInteger(std::int32_t value);
  void WriteString(std::string_view value);

  // bmWrite: flush, sync and replace the target; bmRead, bmScan: close.
  // Reports its error.
  void Commit();

  // bmWrite: called by Commit once the new file is complete on the disk, just
  // before it replaces the target (the target is still the old file then).
  void BeforeReplace(std::function<void()> hook);

  // bmWrite: writes out what is collected and has the system start putting
  // everything written since the last call on the disk, without waiting, so
  // that Commit's sync has less left to do. For a long file written in large
  // pieces; where the system cannot, a flush alone.
  void StartWriteBack();

  // bmWrite: Commit does not hash the new file (ContentHash stays 0), for a
  // file nothing compares later, such as an export: the hash reads the
  // whole file back.
  void SkipContentHash() noexcept;

  // After Commit: TContentHash of the whole file, also what a reader left
  // unread (0 before). A large file is hashed beside the reading or the
  // sync, from a handle of its own, so neither waits for the hash.
  std::uint64_t ContentHash() const noexcept;

 private:
  struct Impl;
  std::string fileName_;
  TBinaryFileMode mode_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace folion
