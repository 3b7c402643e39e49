#include "BinaryFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>

#include "BinaryFileOs.h"
#include "Checksum.h"

namespace folion {

namespace {

constexpr std::size_t kBufferSize = std::size_t{256} * 1024;
// A string longer than what is known to be left in the file grows in steps of
// at least this much, so a damaged length cannot claim memory the file lacks.
constexpr std::size_t kMinStringStep = std::size_t{64} * 1024;
// From this size on, a file's hash is worked out on a thread of its own, from
// a second handle, while the reading or the sync goes on; below it, the
// thread would cost more than the hash.
constexpr std::uint64_t kHashAsideFrom = std::uint64_t{1} << 20;

// Hashes what the handle reads up to the end, and closes it; stops early
// (with a hash nobody uses) once stop is set.
std::uint64_t HashToTheEnd(os::Handle handle, const std::atomic<bool>* stop = nullptr) {
  struct TCloser {
    os::Handle handle;
    ~TCloser() { os::CloseQuietly(handle); }
  } closer{handle};
  TContentHash hash;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  while (const std::size_t got = os::ReadSome(handle, buffer.get(), kBufferSize)) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) break;
    hash.Update(buffer.get(), got);
  }
  return hash.Value();
}

std::future<std::uint64_t> HashAside(os::Handle handle, const std::atomic<bool>& stop) {
  try {
    return std::async(std::launch::async, [handle, &stop] { return HashToTheEnd(handle, &stop); });
  } catch (...) {
    os::CloseQuietly(handle);
    throw;
  }
}

std::string Format(const char* pattern, int value) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), pattern, value);
  return text.data();
}

std::optional<int> MappedCode(int err) noexcept {
  switch (err) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 5;
    case ENOSPC:
#if defined(EDQUOT)
    case EDQUOT:
#endif
      return 101;
    default:
      return std::nullopt;
  }
}

}  // namespace

EInOutError::EInOutError(int errorCode) : EInOutError(errorCode, MessageFor(errorCode)) {}

EInOutError::EInOutError(int errorCode, const std::string& message)
    : std::runtime_error(message), errorCode_(errorCode) {}

std::string EInOutError::MessageFor(int errorCode) {
  switch (errorCode) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    default:
      return Format("I/O error %d", errorCode);
  }
}

int EInOutError::CodeFromErrno(int err) noexcept { return MappedCode(err).value_or(err); }

EInOutError EInOutError::FromErrno(int err) {
  if (const auto code = MappedCode(err)) return EInOutError(*code);
  return EInOutError(err, Format("I/O error %d", err));
}

struct TBinaryFile::Impl {
  os::Handle handle = os::kNoHandle;
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;
  // Reading: buffer[position, end) is read but not yet delivered.
  // Writing: buffer[0, end) is collected but not yet written.
  std::size_t position = 0;
  std::size_t end = 0;
  // Reading a regular file: bytes the system has not delivered yet, as far as
  // the size at opening tells.
  std::optional<std::uint64_t> unread;
  os::Path target;
  os::Path tempPath;
  TContentHash hash;
  // A file given up before its end (a damaged one, say) is hashed no further.
  std::atomic<bool> abandoned{false};
  // Reading a large file: its hash, worked out from a handle of its own; the
  // reads then leave hash alone.
  std::future<std::uint64_t> hashAside;
  bool hashing = false;
  bool hashWritten = true;
  std::uint64_t writtenBack = 0;
  std::uint64_t hashValue = 0;
  std::uint64_t written = 0;
  std::function<void()> beforeReplace;

  std::size_t Buffered() const noexcept { return end - position; }

  std::uint64_t KnownLeft() const noexcept { return Buffered() + unread.value_or(0); }

  std::size_t FetchFromSystem(char* into, std::size_t count) {
    const std::size_t got = os::ReadSome(handle, into, count);
    if (hashing && !hashAside.valid()) hash.Update(into, got);
    if (unread) *unread -= std::min<std::uint64_t>(*unread, got);
    return got;
  }

  // Delivers up to count bytes; fewer only at the end of the file.
  std::size_t ReadUpTo(char* into, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      if (Buffered() == 0) {
        const std::size_t wanted = count - done;
        // A long run goes straight into its destination, not through the buffer.
        if (wanted >= capacity) {
          const std::size_t got = FetchFromSystem(into + done, wanted);
          if (got == 0) break;
          done += got;
          continue;
        }
        position = 0;
        end = FetchFromSystem(buffer.get(), capacity);
        if (end == 0) break;
      }
      const std::size_t take = std::min(count - done, Buffered());
      std::memcpy(into + done, buffer.get() + position, take);
      position += take;
      done += take;
    }
    return done;
  }

  void ReadExactly(char* into, std::size_t count) {
    if (ReadUpTo(into, count) != count) throw EInOutError(100);
  }

  void Flush() {
    if (end == 0) return;
    const std::size_t count = end;
    end = 0;
    os::WriteAll(handle, buffer.get(), count);
    written += count;
  }

  void Write(const char* data, std::size_t count) {
    if (count >= capacity) {
      Flush();
      os::WriteAll(handle, data, count);
      written += count;
      return;
    }
    if (count > capacity - end) Flush();
    std::memcpy(buffer.get() + end, data, count);
    end += count;
  }

  void Allocate(std::size_t size) {
    capacity = size;
    buffer = std::make_unique_for_overwrite<char[]>(size);
  }

  // Reads what the reader left, for the hash of the whole file.
  void HashTheRest() {
    if (hashAside.valid()) {
      hashValue = hashAside.get();
      return;
    }
    hashValue = hash.Value();
    if (!unread) return;  // a pipe or device may never end
    position = end;
    while (FetchFromSystem(buffer.get(), capacity) > 0) {
    }
    hashValue = hash.Value();
  }

  // Writing: the hash of the complete temporary, read back beside the sync
  // of a large one (the bytes are in the system's cache, nobody else knows
  // the file yet).
  std::future<std::uint64_t> HashWritten() {
    const os::Handle reader = os::OpenWrittenForReading(tempPath);
    if (written < kHashAsideFrom) {
      std::promise<std::uint64_t> now;
      now.set_value(HashToTheEnd(reader));
      return now.get_future();
    }
    return HashAside(reader, abandoned);
  }

  void CloseHandle() {
    const os::Handle open = handle;
    handle = os::kNoHandle;
    os::Close(open);
  }
};

TBinaryFile::TBinaryFile(std::string fileName, TBinaryFileMode mode)
    : fileName_(std::move(fileName)), mode_(mode), impl_(std::make_unique<Impl>()) {
  if (mode_ != bmWrite) {
    impl_->handle = os::OpenForReading(fileName_, impl_->unread);
    impl_->hashing = mode_ == bmRead;
    try {
      // A small file needs no more buffer than its size.
      const std::uint64_t known = impl_->unread.value_or(kBufferSize);
      impl_->Allocate(
          static_cast<std::size_t>(std::clamp<std::uint64_t>(known + 1, 4096, kBufferSize)));
      if (impl_->hashing && impl_->unread && *impl_->unread >= kHashAsideFrom) {
        std::optional<std::uint64_t> size;
        impl_->hashAside = HashAside(os::OpenForReading(fileName_, size), impl_->abandoned);
      }
    } catch (...) {
      os::CloseQuietly(impl_->handle);
      throw;
    }
    return;
  }
  impl_->target = os::ResolveLinks(fileName_);
  const os::Target target = os::ExamineTarget(impl_->target);
  impl_->handle = os::CreateBeside(impl_->target, target, impl_->tempPath);
  try {
    os::CopyPermissions(impl_->handle, target);
    impl_->Allocate(kBufferSize);
  } catch (...) {
    os::CloseQuietly(impl_->handle);
    os::RemoveQuietly(impl_->tempPath);
    throw;
  }
}

TBinaryFile::~TBinaryFile() {
  if (!impl_) return;
  impl_->abandoned = true;
  os::CloseQuietly(impl_->handle);
  if (!impl_->tempPath.empty()) os::RemoveQuietly(impl_->tempPath);
}

std::uint8_t TBinaryFile::ReadByte() {
  if (impl_->Buffered() > 0) return static_cast<std::uint8_t>(impl_->buffer[impl_->position++]);
  char byte = 0;
  impl_->ReadExactly(&byte, 1);
  return static_cast<std::uint8_t>(byte);
}

std::int32_t TBinaryFile::ReadInteger() {
  std::array<unsigned char, 4> bytes{};
  if (impl_->Buffered() >= bytes.size()) {
    std::memcpy(bytes.data(), impl_->buffer.get() + impl_->position, bytes.size());
    impl_->position += bytes.size();
  } else {
    impl_->ReadExactly(reinterpret_cast<char*>(bytes.data()), bytes.size());
  }
  const std::uint32_t value = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                              (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
  return static_cast<std::int32_t>(value);
}

std::string TBinaryFile::ReadString(std::int32_t length) {
  if (length < 0) throw std::invalid_argument("ReadString: negative length");
  const auto wanted = static_cast<std::size_t>(length);
  if (wanted <= impl_->Buffered()) {
    std::string result(impl_->buffer.get() + impl_->position, wanted);
    impl_->position += wanted;
    return result;
  }
  std::string result;
  // Size the string from what the file is known to hold; grow beyond that only
  // as bytes actually arrive (the file may have grown since it was opened).
  std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, impl_->KnownLeft()));
  if (size == 0) size = std::min(wanted, kMinStringStep);
  std::size_t done = 0;
  for (;;) {
    result.resize(size);
    const std::size_t got = impl_->ReadUpTo(result.data() + done, size - done);
    done += got;
    if (done == wanted) return result;
    if (done < size) throw EInOutError(100);
    size = std::min(wanted, size + std::max(size, kMinStringStep));
  }
}

std::string_view TBinaryFile::ReadView(std::size_t length) {
  const std::size_t wanted = length;
  Impl& d = *impl_;
  if (wanted > d.Buffered()) {
    // A length the file cannot hold claims no memory for it.
    if (d.unread && wanted > d.KnownLeft()) throw EInOutError(100);
    const std::size_t kept = d.Buffered();
    if (wanted > d.capacity) {
      auto bigger = std::make_unique_for_overwrite<char[]>(wanted);
      std::memcpy(bigger.get(), d.buffer.get() + d.position, kept);
      d.buffer = std::move(bigger);
      d.capacity = wanted;
    } else {
      std::memmove(d.buffer.get(), d.buffer.get() + d.position, kept);
    }
    d.position = 0;
    d.end = kept;
    while (d.end < wanted) {
      const std::size_t got = d.FetchFromSystem(d.buffer.get() + d.end, d.capacity - d.end);
      if (got == 0) throw EInOutError(100);
      d.end += got;
    }
  }
  const std::string_view view(d.buffer.get() + d.position, wanted);
  d.position += wanted;
  return view;
}

void TBinaryFile::WriteByte(std::uint8_t value) {
  const char byte = static_cast<char>(value);
  impl_->Write(&byte, 1);
}

void TBinaryFile::WriteInteger(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  const std::array<char, 4> bytes{
      static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
      static_cast<char>((bits >> 16) & 0xFF), static_cast<char>((bits >> 24) & 0xFF)};
  impl_->Write(bytes.data(), bytes.size());
}

void TBinaryFile::WriteString(std::string_view value) {
  if (!value.empty()) impl_->Write(value.data(), value.size());
}

void TBinaryFile::Commit() {
  if (impl_->handle == os::kNoHandle) return;
  if (mode_ != bmWrite) {
    if (mode_ == bmRead) impl_->HashTheRest();
    impl_->CloseHandle();
    return;
  }
  impl_->Flush();
  std::future<std::uint64_t> hash;
  if (impl_->hashWritten) hash = impl_->HashWritten();
  os::Sync(impl_->handle);
  if (hash.valid()) impl_->hashValue = hash.get();
  if (impl_->beforeReplace) impl_->beforeReplace();
  if constexpr (os::kReplaceWhileOpen) {
    os::Replace(impl_->tempPath, impl_->target);
    impl_->tempPath.clear();
    // The data is synced and in place; a late complaint of the closing
    // changes nothing of the saved file.
    const os::Handle open = impl_->handle;
    impl_->handle = os::kNoHandle;
    os::CloseQuietly(open);
  } else {
    impl_->CloseHandle();
    os::Replace(impl_->tempPath, impl_->target);
    impl_->tempPath.clear();
  }
}

void TBinaryFile::BeforeReplace(std::function<void()> hook) {
  impl_->beforeReplace = std::move(hook);
}

void TBinaryFile::StartWriteBack() {
  impl_->Flush();
  os::StartWriteBack(impl_->handle, impl_->writtenBack, impl_->written - impl_->writtenBack);
  impl_->writtenBack = impl_->written;
}

void TBinaryFile::SkipContentHash() noexcept { impl_->hashWritten = false; }

std::uint64_t TBinaryFile::ContentHash() const noexcept { return impl_->hashValue; }

}  // namespace folion
