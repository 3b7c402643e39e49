#include "Journal.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "BinaryFile.h"
#include "Checksum.h"
#include "Document.h"
#include "VersionStore.h"

namespace folion {

namespace fs = std::filesystem;
using platform::FsPath;
using platform::Utf8Of;

namespace {

constexpr char kMagic[8] = {'F', 'O', 'L', 'I', 'O', 'N', 'R', 'J'};
constexpr const char* kJournalExtension = ".journal";
constexpr const char* kDiscarded = "discarded";
// Anything longer is damage, not a record.
constexpr std::uint32_t kMaxPayload = 1u << 30;
constexpr std::int64_t kKeepDiscardedNs = 7LL * 24 * 3600 * 1'000'000'000;

class TWriter {
 public:
  explicit TWriter(std::string& out) : out_(out) {}
  void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
      out_.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
  void U64(std::uint64_t v) {
    for (int shift = 0; shift < 64; shift += 8)
      out_.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
  void Str(std::string_view text) {
    U32(static_cast<std::uint32_t>(text.size()));
    out_.append(text);
  }

 private:
  std::string& out_;
};

class TReader {
 public:
  TReader(const std::string& data, std::size_t at) : data_(data), at_(at) {}
  bool Has(std::size_t count) const { return data_.size() - at_ >= count; }
  std::size_t At() const { return at_; }
  std::uint8_t U8() { return static_cast<std::uint8_t>(data_[at_++]); }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = (v << 8) | static_cast<std::uint8_t>(data_[at_ + static_cast<std::size_t>(i)]);
    at_ += 4;
    return v;
  }
  std::uint64_t U64() {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
      v = (v << 8) | static_cast<std::uint8_t>(data_[at_ + static_cast<std::size_t>(i)]);
    at_ += 8;
    return v;
  }
  std::string Bytes(std::size_t count) {
    std::string out = data_.substr(at_, count);
    at_ += count;
    return out;
  }

 private:
  const std::string& data_;
  std::size_t at_;
};

std::string StemOf(const std::string& journalPath) {
  const fs::path path = FsPath(journalPath);
  return Utf8Of(path.stem());
}

// The journal of stem and its base, collected before anything is moved.
std::vector<fs::path> FilesOf(const fs::path& folder, const std::string& stem) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = Utf8Of(it->path().filename());
    if (name != stem + kJournalExtension && name.rfind(stem + ".base", 0) != 0) continue;
    // Only the program's own files: a link put there is left alone.
    try {
      if (platform::LookAt(Utf8Of(it->path())).kind == platform::TEntryKind::Regular)
        files.push_back(it->path());
    } catch (const std::exception&) {
    }
  }
  return files;
}

std::string UniqueStem() {
  static std::mt19937 random(std::random_device{}());
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix(6, '0');
  for (char& c : suffix) c = kDigits[random() % 36];
  return std::to_string(NowNs() / 1'000'000) + "-" + std::to_string(platform::CurrentProcessId()) +
         "-" + suffix;
}

}  // namespace

std::string EncodeJournalHeader(const TJournalHeader& header) {
  std::string payload;
  TWriter w(payload);
  w.U64(static_cast<std::uint64_t>(header.CreatedNs));
  w.U32(header.ProcessId);
  w.U8(header.Named ? 1 : 0);
  w.Str(header.DocumentPath);
  w.Str(header.BaseName);
  const TFileIdentity& id = header.Identity;
  w.U8(id.stat.exists ? 1 : 0);
  w.U64(id.stat.device);
  w.U64(id.stat.file);
  w.U64(id.stat.size);
  w.U64(static_cast<std::uint64_t>(id.stat.modifiedNs));
  w.U64(static_cast<std::uint64_t>(id.stat.changedNs));
  w.U64(id.hash);

  std::string out(kMagic, sizeof kMagic);
  TWriter o(out);
  o.U32(kJournalVersion);
  o.U32(static_cast<std::uint32_t>(payload.size()));
  out += payload;
  o.U32(Crc32(std::string_view(out).substr(sizeof kMagic)));
  return out;
}

std::string EncodeJournalRecord(const TJournalRecord& record) {
  std::string out;
  TWriter w(out);
  w.U32(static_cast<std::uint32_t>(record.Payload.size()));
  w.U64(record.Sequence);
  w.U64(static_cast<std::uint64_t>(record.TimeNs));
  out += record.Payload;
  w.U32(Crc32(out));
  return out;
}

namespace {

// The header's payload, already checked against its CRC; a field that runs
// past the payload is damage all the same.
TJournalHeader DecodeHeaderPayload(const std::string& bytes, std::size_t payloadAt,
                                   std::uint32_t length) {
  TJournalHeader header;
  try {
    TReader h(bytes, payloadAt);
    const auto need = [&](std::size_t n) {
      if (h.At() + n > payloadAt + length) throw EJournalError("journal header damaged");
    };
    const auto str = [&]() {
      need(4);
      const std::uint32_t size = h.U32();
      need(size);
      return h.Bytes(size);
    };
    need(13);
    header.CreatedNs = static_cast<std::int64_t>(h.U64());
    header.ProcessId = h.U32();
    header.Named = h.U8() != 0;
    header.DocumentPath = str();
    header.BaseName = str();
    need(49);
    header.Identity.stat.exists = h.U8() != 0;
    header.Identity.stat.device = h.U64();
    header.Identity.stat.file = h.U64();
    header.Identity.stat.size = h.U64();
    header.Identity.stat.modifiedNs = static_cast<std::int64_t>(h.U64());
    header.Identity.stat.changedNs = static_cast<std::int64_t>(h.U64());
    header.Identity.hash = h.U64();
  } catch (const std::out_of_range&) {
    throw EJournalError("journal header damaged");
  }
  return header;
}

// Records from at on, up to the first one cut short, damaged or out of
// order: what follows it cannot be trusted.
void DecodeRecords(const std::string& bytes, std::size_t at, TJournalContent& content) {
  content.ValidSize = at;
  for (std::uint64_t sequence = 0;; ++sequence) {
    TReader rec(bytes, at);
    constexpr std::size_t kFixed = 4 + 8 + 8;
    if (!rec.Has(kFixed + 4)) break;
    const std::uint32_t size = rec.U32();
    if (size > kMaxPayload || !rec.Has(8 + 8 + std::size_t{size} + 4)) break;
    TJournalRecord record;
    record.Sequence = rec.U64();
    record.TimeNs = static_cast<std::int64_t>(rec.U64());
    record.Payload = rec.Bytes(size);
    const std::uint32_t stored = rec.U32();
    if (stored != Crc32(std::string_view(bytes).substr(at, kFixed + size))) break;
    // A record out of order is left over from something else, not this journal.
    if (record.Sequence != sequence) break;
    content.Records.push_back(std::move(record));
    at = rec.At();
    content.ValidSize = at;
  }
}

}  // namespace

TJournalContent DecodeJournal(const std::string& bytes) {
  TJournalContent content;
  if (bytes.size() < sizeof kMagic + 8 ||
      bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
    throw EJournalError("not a journal");
  TReader r(bytes, sizeof kMagic);
  const std::uint32_t version = r.U32();
  if (version > kJournalVersion)
    throw EJournalNewer("journal version " + std::to_string(version) + " is newer");
  if (version < kOldestJournalVersion)
    throw EJournalError("journal version " + std::to_string(version) + " unknown");
  const std::uint32_t length = r.U32();
  if (!r.Has(std::size_t{length} + 4)) throw EJournalError("journal header cut short");
  const std::size_t payloadAt = r.At();
  const std::uint32_t expected =
      Crc32(std::string_view(bytes).substr(sizeof kMagic, 8 + std::size_t{length}));
  TReader crc(bytes, payloadAt + length);
  if (crc.U32() != expected) throw EJournalError("journal header damaged");
  content.Header = DecodeHeaderPayload(bytes, payloadAt, length);
  if (!content.Header.BaseName.empty() && !IsPlainBaseName(content.Header.BaseName))
    throw EJournalError("journal base name not in its folder");
  DecodeRecords(bytes, payloadAt + length + 4, content);
  content.DroppedBytes = bytes.size() - content.ValidSize;
  return content;
}

bool IsPlainBaseName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos;
}

TJournalContent ReadJournal(const std::string& path) {
  return DecodeJournal(platform::ReadPrivateFile(path, UINT64_MAX));
}

TJournalWriter::TJournalWriter(std::unique_ptr<platform::TLockedFile> file,
                               std::uint64_t nextSequence, TFaultHandler onFault,
                               std::string prefix, std::chrono::milliseconds interval,
                               std::function<bool()> prepare)
    : file_(std::move(file)),
      onFault_(std::move(onFault)),
      interval_(interval),
      prefix_(std::move(prefix)),
      prepare_(std::move(prepare)),
      nextSequence_(nextSequence),
      written_(nextSequence) {
  thread_ = std::thread([this] { Run(); });
}

TJournalWriter::~TJournalWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TJournalWriter::Append(std::string payload) {
  {
    std::lock_guard lock(mutex_);
    if (failed_) return;
    pending_.push_back({nextSequence_++, NowNs(), std::move(payload)});
  }
  wake_.notify_one();
}

bool TJournalWriter::Flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t target = nextSequence_;
  flushRequested_ = true;
  wake_.notify_one();
  done_.wait(lock, [&] { return failed_ || (written_ >= target && prefix_.empty() && !busy_); });
  flushRequested_ = false;
  return !failed_;
}

bool TJournalWriter::Failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

bool TJournalWriter::BaseLost() const {
  std::lock_guard lock(mutex_);
  return baseLost_;
}

std::uint64_t TJournalWriter::NextSequence() const {
  std::lock_guard lock(mutex_);
  return nextSequence_;
}

void TJournalWriter::Run() {
  const bool prepared = !prepare_ || prepare_();
  std::unique_lock lock(mutex_);
  baseLost_ = !prepared;
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !pending_.empty() || !prefix_.empty(); });
    if (pending_.empty() && prefix_.empty()) return;  // stopping with nothing left
    std::vector<TJournalRecord> batch;
    batch.swap(pending_);
    std::string bytes;
    bytes.swap(prefix_);
    const std::uint64_t upTo = batch.empty() ? written_ : batch.back().Sequence + 1;
    busy_ = true;
    lock.unlock();
    // Encoding here keeps the checksums off the user-interface thread.
    for (const TJournalRecord& record : batch) bytes += EncodeJournalRecord(record);
    std::string fault;
    try {
      file_->Write(bytes);
      file_->Sync();
    } catch (const std::exception& e) {
      fault = e.what();
    }
    lock.lock();
    busy_ = false;
    if (!fault.empty()) {
      failed_ = true;
      pending_.clear();
      done_.notify_all();
      lock.unlock();
      if (onFault_) onFault_(fault);
      return;
    }
    written_ = upTo;
    done_.notify_all();
    // Let keystrokes gather for a while instead of a sync for each one.
    if (!stopping_) wake_.wait_for(lock, interval_, [&] { return stopping_ || flushRequested_; });
  }
}

TRecoveryFolder::TRecoveryFolder(std::string folder) : folder_(std::move(folder)) {}

std::unique_ptr<TJournalWriter> TRecoveryFolder::Start(TJournalHeader header,
                                                       const std::string& baseFile,
                                                       TJournalWriter::TFaultHandler onFault,
                                                       std::string& journalPath) {
  const fs::path folder = FsPath(folder_);
  MakePrivateFolders();
  const std::string stem = UniqueStem();
  header.BaseName.clear();
  std::function<bool()> prepare;
  if (!baseFile.empty()) {
    const std::string baseName = stem + ".base" + std::string(ExtractFileExt(baseFile));
    const std::string basePath = Utf8Of(folder / FsPath(baseName));
    // A copy, not a link: a link is the document file itself, and another
    // program writing that in place would change the base with it. Where the
    // file system can, the copy shares the bytes (a reflink, which a write
    // in place does not reach). Made by the journal's thread, so the first
    // keystroke does not wait for the bytes; a copy that is not of the bytes
    // the records are made on is dropped.
    prepare = [from = baseFile, basePath, hash = header.Identity.hash] {
      try {
        if (platform::CopyFileAside(from, basePath) && HashOfFile(basePath) == hash) return true;
      } catch (const std::exception&) {
      }
      std::error_code error;
      fs::remove(FsPath(basePath), error);
      return false;
    };
    header.BaseName = baseName;
  }
  journalPath = Utf8Of(folder / FsPath(stem + kJournalExtension));
  auto file = platform::CreateLocked(journalPath);
  return std::make_unique<TJournalWriter>(std::move(file), 0, std::move(onFault),
                                          EncodeJournalHeader(header),
                                          std::chrono::milliseconds(200), std::move(prepare));
}

std::unique_ptr<TJournalWriter> TRecoveryFolder::Continue(TOrphanJournal& orphan,
                                                          TJournalWriter::TFaultHandler onFault) {
  orphan.File->Truncate(orphan.Content.ValidSize);
  return std::make_unique<TJournalWriter>(std::move(orphan.File), orphan.Content.Records.size(),
                                          std::move(onFault));
}

void TRecoveryFolder::MakePrivateFolders() const {
  const fs::path folder = FsPath(folder_);
  if (folder.has_parent_path()) platform::MakePrivateFolder(Utf8Of(folder.parent_path()), true);
  platform::MakePrivateFolder(folder_);
}

void TRecoveryFolder::Note(const std::string& message) const noexcept {
  try {
    MakePrivateFolders();
    platform::AppendPrivateFile(Utf8Of(FsPath(folder_) / "log"),
                                VersionStamp(NowNs()) + " " + message + "\n");
  } catch (...) {
    // The log is a courtesy; nothing depends on it.
  }
}

std::vector<TOrphanJournal> TRecoveryFolder::Orphans() {
  std::vector<TOrphanJournal> found;
  newer_.clear();
  try {
    // Found more open than it should be, it is narrowed before anything is read.
    if (platform::LookAt(folder_).kind == platform::TEntryKind::Folder) MakePrivateFolders();
  } catch (const std::exception& e) {
    Note(std::string("not private: ") + e.what());
  }
  std::error_code error;
  for (fs::directory_iterator it(FsPath(folder_), error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() != kJournalExtension) continue;
    TOrphanJournal orphan;
    orphan.Path = Utf8Of(it->path());
    try {
      if (platform::LookAt(orphan.Path).kind != platform::TEntryKind::Regular)
        throw platform::EForeignEntry(orphan.Path);
      orphan.File = platform::TakeLocked(orphan.Path);
      if (!orphan.File) continue;  // its program is running
      orphan.Content = ReadJournal(orphan.Path);
    } catch (const platform::EForeignEntry& e) {
      orphan.File.reset();
      Note(std::string("left alone: ") + e.what());
      continue;
    } catch (const EJournalNewer&) {
      // Its unsaved work belongs to the newer program; it stays for it.
      orphan.File.reset();
      newer_.push_back(orphan.Path);
      continue;
    } catch (const std::exception&) {
      orphan.File.reset();
      Discard(orphan.Path);
      continue;
    }
    if (orphan.Content.Records.empty()) {
      // Begun but nothing recorded: nothing to give back.
      orphan.File.reset();
      Remove(orphan.Path);
      continue;
    }
    orphan.LastChangeNs = orphan.Content.Records.back().TimeNs;
    found.push_back(std::move(orphan));
  }
  std::sort(found.begin(), found.end(), [](const TOrphanJournal& a, const TOrphanJournal& b) {
    return a.LastChangeNs < b.LastChangeNs;
  });
  return found;
}

std::string TRecoveryFolder::BasePath(const TJournalHeader& header) const {
  if (header.BaseName.empty() || !IsPlainBaseName(header.BaseName)) return {};
  return Utf8Of(FsPath(folder_) / FsPath(header.BaseName));
}

void TRecoveryFolder::Remove(const std::string& journalPath) noexcept {
  try {
    for (const fs::path& file : FilesOf(FsPath(journalPath).parent_path(), StemOf(journalPath))) {
      std::error_code ignored;
      fs::remove(file, ignored);
    }
  } catch (...) {
  }
}

void TRecoveryFolder::Discard(const std::string& journalPath) noexcept {
  try {
    const fs::path from = FsPath(journalPath).parent_path();
    const fs::path to = FsPath(folder_) / kDiscarded;
    try {
      MakePrivateFolders();
      platform::MakePrivateFolder(Utf8Of(to));
    } catch (const std::exception& e) {
      // A link where the folder should be: nothing is moved through it.
      Note(std::string("not discarded: ") + journalPath + ": " + e.what());
      return;
    }
    for (const fs::path& file : FilesOf(from, StemOf(journalPath))) {
      std::error_code moveError;
      fs::rename(file, to / file.filename(), moveError);
      // The seven days count from the discarding.
      if (!moveError)
        fs::last_write_time(to / file.filename(), fs::file_time_type::clock::now(), moveError);
    }
    PurgeDiscarded(NowNs());
  } catch (...) {
  }
}

void TRecoveryFolder::PurgeDiscarded(std::int64_t nowNs) noexcept {
  try {
    const fs::path folder = FsPath(folder_) / kDiscarded;
    const platform::TEntryKind kind = platform::LookAt(Utf8Of(folder)).kind;
    if (kind == platform::TEntryKind::Missing) return;
    // Never through a link: what it leads to is not ours to delete.
    if (kind != platform::TEntryKind::Folder) {
      Note("left alone: " + Utf8Of(folder) + ": not a folder of the program's own (a link?)");
      return;
    }
    std::vector<std::string> old;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::string path = Utf8Of(it->path());
      const platform::TEntry entry = platform::LookAt(path);
      if (entry.kind == platform::TEntryKind::Regular &&
          nowNs - entry.modifiedNs > kKeepDiscardedNs)
        old.push_back(path);
    }
    for (const std::string& path : old) platform::RemovePrivateFile(path);
  } catch (...) {
  }
}

}  // namespace folion
