#include "Journal.h"

// The journal's format and the thread that writes it; the folder of the
// journals is RecoveryFolder.cpp's.
#include <algorithm>

#include "BinaryFile.h"
#include "Checksum.h"
#include "VersionStore.h"

namespace folion {

namespace {

constexpr char kMagic[8] = {'F', 'O', 'L', 'I', 'O', 'N', 'R', 'J'};
// Anything longer is damage, not a record.
constexpr std::uint32_t kMaxPayload = 1u << 30;

// Appends integers lowest byte first, whatever the machine's own byte order: U32(0x01020304) adds
// 04 03 02 01. The string belongs to the caller and must outlive the writer.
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
  // The length goes first in four bytes, so "abc" takes seven bytes and the text may contain any
  // byte, zero included.
  void Str(std::string_view text) {
    U32(static_cast<std::uint32_t>(text.size()));
    out_.append(text);
  }

 private:
  std::string& out_;
};

// Reads what TWriter wrote. The integer reads do no bounds check of their own, so callers must ask
// Has, or check the position themselves, before each one.
class TReader {
 public:
  TReader(const std::string& data, std::size_t at) : data_(data), at_(at) {}
  // Subtracting from the size, instead of adding to at_, keeps a huge count from wrapping round;
  // it relies on at_ never being past the end.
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

}  // namespace

std::string EncodeJournalHeader(const TJournalHeader& header) {
  std::string payload;
  TWriter w(payload);
  w.U64(static_cast<std::uint64_t>(header.CreatedNs));
  // The order and widths from here on must match DecodeHeaderPayload field for field; a change to
  // either needs a new kJournalVersion.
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
  // The checksum covers version, length and payload but not the magic, which DecodeJournal
  // compares directly.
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
  // Computed before its own four bytes are appended, so it covers size, sequence, time and
  // payload. A record with a 5-byte payload is 4 + 8 + 8 + 5 + 4 = 29 bytes long.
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
      // The limit is the end of the payload, not of the file; otherwise an oversized string length
      // would read on into the records.
      if (h.At() + n > payloadAt + length) throw EJournalError("journal header damaged");
    };
    const auto str = [&]() {
      need(4);
      const std::uint32_t size = h.U32();
      need(size);
      return h.Bytes(size);
    };
    // Creation time, process id and the named flag: 8 + 4 + 1 bytes.
    need(13);
    header.CreatedNs = static_cast<std::int64_t>(h.U64());
    header.ProcessId = h.U32();
    header.Named = h.U8() != 0;
    header.DocumentPath = str();
    header.BaseName = str();
    // One byte for exists and six 8-byte fields, 49 in all.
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
  // Set before any record is read, so a journal whose first record is torn still keeps its header
  // when Continue truncates it.
  content.ValidSize = at;
  for (std::uint64_t sequence = 0;; ++sequence) {
    // A fresh reader for each record leaves at on the record's start until the record is accepted,
    // so a rejected one never counts towards ValidSize.
    TReader rec(bytes, at);
    constexpr std::size_t kFixed = 4 + 8 + 8;
    if (!rec.Has(kFixed + 4)) break;
    const std::uint32_t size = rec.U32();
    // The size is not yet covered by a verified checksum, so it is bounded here before Bytes
    // copies that much.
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

// written_ starts at nextSequence, so on a continued journal Flush does not wait for records that
// are already in the file.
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
  // Started last, in the body, because Run uses the other members at once.
  thread_ = std::thread([this] { Run(); });
}

TJournalWriter::~TJournalWriter() {
  {
    std::lock_guard lock(mutex_);
    // Changed under the mutex so that Run cannot check its condition, miss the change and then
    // sleep through the notification.
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TJournalWriter::Append(std::string payload) {
  {
    std::lock_guard lock(mutex_);
    if (failed_) return;
    // Number and place in the queue are taken under one lock, so records reach the file in
    // sequence order, as DecodeRecords demands.
    pending_.push_back({nextSequence_++, NowNs(), std::move(payload)});
  }
  wake_.notify_one();
}

bool TJournalWriter::Flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t target = nextSequence_;
  flushRequested_ = true;
  wake_.notify_one();
  // With records 3 and 4 waiting, target is 5 and written_ must reach 5. A header alone does not
  // move written_, and Run empties prefix_ before writing it, so busy_ is what shows that the
  // header is still on its way.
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
  // Runs without the lock, so Append can queue meanwhile. BaseLost is false until this is done;
  // for a journal with a prefix, a successful Flush guarantees that it is settled.
  const bool prepared = !prepare_ || prepare_();
  std::unique_lock lock(mutex_);
  baseLost_ = !prepared;
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !pending_.empty() || !prefix_.empty(); });
    if (pending_.empty() && prefix_.empty()) return;  // stopping with nothing left
    std::vector<TJournalRecord> batch;
    // Everything waiting is taken in one swap, so the lock is not held during encoding and disk
    // work.
    batch.swap(pending_);
    std::string bytes;
    bytes.swap(prefix_);
    // One past the last record of the batch: records 3 and 4 give 5. A batch with only the header
    // leaves the count as it was.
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
      // Released first so that the handler may call Failed or other locking methods. It must not
      // destroy the writer, whose destructor would then join the very thread it runs on.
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

}  // namespace folion
