#include "NativeGroups.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

#include "NativeFormat.h"

namespace folion {

namespace {

std::string ReadName(TBinaryFile& file) { return file.ReadString(file.ReadByte()); }

std::string ReadText(TBinaryFile& file) {
  const std::int32_t length = file.ReadInteger();
  if (length < 0) throw DamagedFileError(file.FileName());
  return file.ReadString(length);
}

std::unique_ptr<TFLDItem> ReadItem(TBinaryFile& file) {
  auto item = std::make_unique<TFLDItem>();
  item->Name = ReadName(file);
  item->Text = ReadText(file);
  item->SelStart = file.ReadInteger();
  item->SelLength = file.ReadInteger();
  return item;
}

// From this much left in the file on, groups are built beside the reading:
// below it, starting the threads costs more than they save.
constexpr std::uint64_t kInParallelFrom = std::uint64_t{8} << 20;
// Blocks are read at this size; one grows for a group that does not fit,
// up to kLargestBlock. A larger group is read field by field, so that its
// texts are not held twice.
constexpr std::size_t kBlock = std::size_t{128} << 10;
constexpr std::size_t kLargestBlock = std::size_t{4} << 20;
// At most this many blocks wait for their groups to be built: the memory a
// load needs beyond the document stays about 1 MiB.
constexpr std::size_t kBlocksHeld = 8;
constexpr int kBuilders = 3;
// The most a builder's heap is grown by ahead of the build.
constexpr std::uint64_t kLargestShare = std::uint64_t{256} << 20;

// The fields of one group lying in memory, front to back.
class TGroupCursor {
 public:
  TGroupCursor(std::string_view bytes, std::size_t at) : bytes_(bytes), at_(at) {}

  // The next count bytes, or null when the bytes end first (Need() then
  // tells how many from the start the group takes at least).
  const char* Take(std::size_t count) {
    if (bytes_.size() - at_ < count) {
      need_ = at_ + count;
      return nullptr;
    }
    const char* taken = bytes_.data() + at_;
    at_ += count;
    return taken;
  }
  bool Byte(std::uint8_t& value) {
    const char* p = Take(1);
    if (p != nullptr) value = static_cast<std::uint8_t>(*p);
    return p != nullptr;
  }
  bool Integer(std::int32_t& value) {
    const char* p = Take(4);
    if (p == nullptr) return false;
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= std::uint32_t{static_cast<unsigned char>(p[i])} << (8 * i);
    value = static_cast<std::int32_t>(bits);
    return true;
  }
  bool Name(std::string_view& name) {
    std::uint8_t length = 0;
    if (!Byte(length)) return false;
    const char* p = Take(length);
    if (p != nullptr) name = std::string_view(p, length);
    return p != nullptr;
  }
  // A negative length is a damaged file, as for the field by field reader.
  bool Text(std::string_view& text, const std::string& fileName) {
    std::int32_t length = 0;
    if (!Integer(length)) return false;
    if (length < 0) throw DamagedFileError(fileName);
    const auto size = static_cast<std::size_t>(length);
    const char* p = Take(size);
    if (p != nullptr) text = std::string_view(p, size);
    return p != nullptr;
  }
  std::size_t At() const noexcept { return at_; }
  std::size_t Need() const noexcept { return need_; }

 private:
  std::string_view bytes_;
  std::size_t at_;
  std::size_t need_ = 0;
};

// The group starting at bytes[at]: where it ends, or 0 when the bytes end
// before it does (need: how many bytes it takes at least, counted from the
// start of bytes). Builds it into group unless that is null.
std::size_t WalkGroup(std::string_view bytes, std::size_t at, TFLDGroup* group, std::size_t& need,
                      const std::string& fileName) {
  TGroupCursor cursor(bytes, at);
  std::string_view name, text;
  std::uint8_t expanded = 0, tag = 0;
  std::int32_t selStart = 0, selLength = 0, pages = 0;
  const bool head = cursor.Name(name) && cursor.Byte(expanded) && cursor.Byte(tag) &&
                    cursor.Text(text, fileName) && cursor.Integer(selStart) &&
                    cursor.Integer(selLength) && cursor.Integer(pages);
  if (!head) {
    need = cursor.Need();
    return 0;
  }
  if (group != nullptr) {
    group->Name.assign(name);
    group->Expanded = expanded != 0;
    group->Tag = tag;
    group->Text.assign(text);
    group->SelStart = selStart;
    group->SelLength = selLength;
  }
  for (std::int32_t i = 0; i < pages; ++i) {
    if (!cursor.Name(name) || !cursor.Text(text, fileName) || !cursor.Integer(selStart) ||
        !cursor.Integer(selLength)) {
      need = cursor.Need();
      return 0;
    }
    if (group == nullptr) continue;
    auto item = std::make_unique<TFLDItem>();
    item->Name.assign(name);
    item->Text.assign(text);
    item->SelStart = selStart;
    item->SelLength = selLength;
    group->Items.Add(std::move(item));
  }
  return cursor.At();
}

// Blocks of whole groups, in the file's order, built by threads of their own.
class TGroupBuilders {
 public:
  // expected: about how many bytes the builders will take in all.
  TGroupBuilders(const std::string& fileName, std::uint64_t expected)
      : fileName_(fileName), expected_(expected) {}
  TGroupBuilders(const TGroupBuilders&) = delete;
  TGroupBuilders& operator=(const TGroupBuilders&) = delete;
  // A load given up drops the blocks not built yet.
  ~TGroupBuilders() {
    {
      const std::lock_guard lock(mutex_);
      todo_.clear();
    }
    Stop();
  }

  // Hands over a block that starts with count whole groups; waits while too
  // many blocks are held.
  void Build(std::unique_ptr<char[]> bytes, std::size_t capacity, std::size_t size,
             std::int32_t count) {
    if (threads_.empty()) {
      const auto share = static_cast<std::size_t>(
          std::min<std::uint64_t>(expected_ / kBuilders + expected_ / 8, kLargestShare));
      for (int i = 0; i < kBuilders; ++i)
        threads_.emplace_back([this, share] {
          Prepare(share);
          Work();
        });
    }
    std::unique_lock lock(mutex_);
    TBlock& block = blocks_.emplace_back();
    block.bytes = std::move(bytes);
    block.capacity = capacity;
    block.size = size;
    block.count = count;
    todo_.push_back(&block);
    ++held_;
    work_.notify_one();
    room_.wait(lock, [this] { return held_ < kBlocksHeld || failure_; });
    if (failure_) std::rethrow_exception(failure_);
  }

  // A block of kBlock bytes, one a builder is done with where there is one:
  // memory the reading has touched already, which it fills fastest.
  std::unique_ptr<char[]> Block() {
    {
      const std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        std::unique_ptr<char[]> bytes = std::move(spare_.back());
        spare_.pop_back();
        return bytes;
      }
    }
    return std::make_unique_for_overwrite<char[]>(kBlock);
  }

  // A group read here, in its place among the blocks.
  void Add(std::unique_ptr<TFLDGroup> group) {
    const std::lock_guard lock(mutex_);
    blocks_.emplace_back().built.push_back(std::move(group));
  }

  // Waits for every block and adds the groups in order.
  void Finish(TFLDGroups& groups) {
    Stop();
    if (failure_) std::rethrow_exception(failure_);
    for (TBlock& block : blocks_)
      for (auto& group : block.built) groups.Add(std::move(group));
  }

 private:
  struct TBlock {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t size = 0;
    std::int32_t count = 0;
    std::vector<std::unique_ptr<TFLDGroup>> built;
  };

  // A thread's allocations come from a heap of its own, which the C library
  // grows a page at a time, a system call each (tens of thousands for a
  // large file). Claiming the room in pieces below the size it would map
  // separately and giving it back leaves the heap grown: the build then
  // only touches the pages.
  // Only a help: memory short for it leaves the heap to grow as it would.
  static void Prepare(std::size_t bytes) noexcept {
    constexpr std::size_t kPiece = std::size_t{120} << 10;
    std::vector<std::unique_ptr<char[]>> pieces;
    try {
      pieces.reserve(bytes / kPiece + 1);
      for (std::size_t claimed = 0; claimed < bytes; claimed += kPiece)
        pieces.push_back(std::make_unique_for_overwrite<char[]>(kPiece));
    } catch (const std::bad_alloc&) {
    }
    // Front to back: each piece merges with the one before, and only the
    // last one, beside the heap's top, hands the room back at once.
    for (auto& piece : pieces) piece.reset();
  }

  void Work() {
    for (;;) {
      TBlock* block = nullptr;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return stopping_ || !todo_.empty(); });
        if (todo_.empty() || failure_) return;
        block = todo_.front();
        todo_.pop_front();
      }
      std::exception_ptr failure;
      try {
        const std::string_view bytes(block->bytes.get(), block->size);
        block->built.reserve(static_cast<std::size_t>(block->count));
        std::size_t at = 0, need = 0;
        for (std::int32_t i = 0; i < block->count; ++i) {
          auto group = std::make_unique<TFLDGroup>();
          at = WalkGroup(bytes, at, group.get(), need, fileName_);
          block->built.push_back(std::move(group));
        }
      } catch (...) {
        failure = std::current_exception();
      }
      const std::lock_guard lock(mutex_);
      if (block->capacity == kBlock) spare_.push_back(std::move(block->bytes));
      block->bytes.reset();
      --held_;
      if (failure && !failure_) failure_ = failure;
      room_.notify_all();
    }
  }

  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  const std::string& fileName_;
  const std::uint64_t expected_;
  std::mutex mutex_;
  std::condition_variable work_, room_;
  // A deque keeps the blocks where they are while more are added.
  std::deque<TBlock> blocks_;
  std::deque<TBlock*> todo_;
  std::vector<std::unique_ptr<char[]>> spare_;
  std::size_t held_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

}  // namespace

std::unique_ptr<TFLDGroup> ReadNativeGroup(TBinaryFile& file) {
  auto group = std::make_unique<TFLDGroup>();
  group->Name = ReadName(file);
  group->Expanded = file.ReadByte() != 0;
  group->Tag = file.ReadByte();
  group->Text = ReadText(file);
  group->SelStart = file.ReadInteger();
  group->SelLength = file.ReadInteger();
  const std::int32_t pages = file.ReadInteger();
  for (std::int32_t i = 0; i < pages; ++i) group->Items.Add(ReadItem(file));
  return group;
}

void ReadNativeGroups(TBinaryFile& file, std::int32_t count, TFLDGroups& groups) {
  const std::optional<std::uint64_t> left = file.KnownLeft();
  if (!left || *left < kInParallelFrom) {
    for (std::int32_t g = 0; g < count; ++g) groups.Add(ReadNativeGroup(file));
    return;
  }
  TGroupBuilders builders(file.FileName(), *left);
  std::size_t capacity = kBlock;
  std::unique_ptr<char[]> bytes = builders.Block();
  std::size_t size = 0;
  for (std::int32_t g = 0; g < count;) {
    size += file.ReadBlock(bytes.get() + size, capacity - size);
    const bool atEnd = size < capacity;
    // The whole groups in the block, checked as the builders will see them.
    std::size_t at = 0, need = 0;
    std::int32_t whole = 0;
    while (g + whole < count) {
      const std::size_t end = WalkGroup({bytes.get(), size}, at, nullptr, need, file.FileName());
      if (end == 0) break;
      at = end;
      ++whole;
    }
    if (whole > 0) {
      // What follows them starts the next block.
      const std::size_t rest = size - at;
      const std::size_t nextCapacity = rest <= kBlock / 2 ? kBlock : 2 * rest;
      std::unique_ptr<char[]> next = nextCapacity == kBlock
                                         ? builders.Block()
                                         : std::make_unique_for_overwrite<char[]>(nextCapacity);
      std::memcpy(next.get(), bytes.get() + at, rest);
      builders.Build(std::move(bytes), capacity, at, whole);
      g += whole;
      bytes = std::move(next);
      size = rest;
      capacity = nextCapacity;
      continue;
    }
    if (atEnd || need > kLargestBlock || need - size > file.KnownLeft().value_or(0)) {
      // The file ends inside this group, or the group is large: read it
      // field by field (which also fails exactly where the file does).
      file.Unread({bytes.get(), size});
      size = 0;
      builders.Add(ReadNativeGroup(file));
      ++g;
      continue;
    }
    const std::size_t grown = std::min(kLargestBlock, std::max(need, 2 * capacity));
    auto larger = std::make_unique_for_overwrite<char[]>(grown);
    std::memcpy(larger.get(), bytes.get(), size);
    bytes = std::move(larger);
    capacity = grown;
  }
  file.Unread({bytes.get(), size});
  builders.Finish(groups);
}

}  // namespace folion
