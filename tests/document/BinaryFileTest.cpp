#include <gtest/gtest.h>

#include "BinaryFile.h"
#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "Checksum.h"
#include "TestSupport.h"

// Records the largest single allocation while tracking is on, to show that a
// damaged length does not claim memory the file cannot back.
namespace {
// Both atomics are initialised at compile time, so operator new may read them even when it is
// called before main.
std::atomic<bool> trackAllocations{false};
// The largest single request, not a sum. The test sets it to zero before it switches tracking on.
std::atomic<std::size_t> largestAllocation{0};
}  // namespace

// GCC pairs the inlined new with the free below and warns; they do match.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Takes its memory from malloc and touches only atomics, since anything here that used new would
// call this function again without end.
void* operator new(std::size_t size) {
  if (trackAllocations.load(std::memory_order_relaxed)) {
    std::size_t seen = largestAllocation.load(std::memory_order_relaxed);
    // A failed exchange loads the current value into seen, so the loop ends once this size is
    // stored or a larger one is found. With size 100 and seen 40, another thread storing 200 makes
    // the exchange fail with seen at 200, and 100 is not recorded.
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
    }
  }
  // malloc may return null for size 0, which would look like exhausted memory, while new must give
  // a valid pointer; hence one byte is requested.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
// The compiler may call the form with a size, so it is replaced too; both have to release with
// free what malloc supplied.
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace folion {
namespace {

using test::Bytes;
using test::MessageOf;
using test::TempDir;

struct WriteCase {
  const char* name;
  std::function<void(TBinaryFile&)> write;
  // The complete content of the file after Commit, compared byte for byte.
  std::string expected;
};

// Expected values with a zero byte are built with an explicit length, because a plain literal
// would end at the first zero. For example, 65536 is hexadecimal 00010000 and is stored low byte
// first as 00 00 01 00, which as a plain literal would be an empty string.
TEST(BinaryFileWrite, PrimitivesStoreTheirEncodings) {
  const WriteCase cases[] = {
      {"integer 65536 is little-endian", [](TBinaryFile& f) { f.WriteInteger(65536); },
       std::string("\x00\x00\x01\x00", 4)},
      {"integer -1 is two's complement", [](TBinaryFile& f) { f.WriteInteger(-1); },
       "\xFF\xFF\xFF\xFF"},
      {"lowest integer", [](TBinaryFile& f) { f.WriteInteger(INT32_MIN); },
       std::string("\x00\x00\x00\x80", 4)},
      {"byte FF", [](TBinaryFile& f) { f.WriteByte(0xFF); }, "\xFF"},
      {"empty string writes nothing", [](TBinaryFile& f) { f.WriteString(""); }, ""},
      {"string: bytes only, no length, no terminator",
       [](TBinaryFile& f) { f.WriteString(std::string("a\0b", 3)); }, std::string("a\0b", 3)},
      {"primitives follow one another without gaps",
       [](TBinaryFile& f) {
         f.WriteByte(1);
         // Each byte of this value differs, so a wrong order shows: it is stored as 01 02 03 04,
         // between the byte 01 before it and the text after it.
         f.WriteInteger(0x04030201);
         f.WriteString("xy");
         f.WriteByte(2);
       },
       "\x01\x01\x02\x03\x04xy\x02"},
      {"runs longer than any buffer arrive whole and in order",
       [](TBinaryFile& f) {
         f.WriteByte('<');
         // The marks on both sides make 3,000,002 bytes in all, and show whether a long run
         // overtakes or loses its single-byte neighbours.
         f.WriteString(std::string(3'000'000, 'm'));
         f.WriteByte('>');
       },
       "<" + std::string(3'000'000, 'm') + ">"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "out.bin";
    {
      TBinaryFile file(path, bmWrite);
      c.write(file);
      file.Commit();
    }
    EXPECT_EQ(test::ReadFile(path), c.expected);
  }
}

struct ReadCase {
  const char* name;
  std::string content;
  std::function<std::string(TBinaryFile&)> read;
  std::string expected;  // what read returns, or the message it raises
};

TEST(BinaryFileRead, PrimitivesDecodeAndStopAtTheEnd) {
  // 700,003 bytes with a distinct ending, so a read that stops short or repeats a piece gives a
  // wrong length or a wrong tail.
  const std::string big = std::string(700'000, 'q') + "end";
  const ReadCase cases[] = {
      {"byte FF is 255", "\xFF", [](TBinaryFile& f) { return std::to_string(f.ReadByte()); },
       "255"},
      {"integer FF FF FF FF is -1", "\xFF\xFF\xFF\xFF",
       [](TBinaryFile& f) { return std::to_string(f.ReadInteger()); }, "-1"},
      {"integer 00 00 01 00 is 65536", std::string("\x00\x00\x01\x00", 4),
       [](TBinaryFile& f) { return std::to_string(f.ReadInteger()); }, "65536"},
      {"string of length 0 on an empty file", "",
       [](TBinaryFile& f) { return "[" + f.ReadString(0) + "]"; }, "[]"},
      {"string of length 0 leaves the next byte", "\x05",
       [](TBinaryFile& f) {
         std::string empty = f.ReadString(0);
         return "[" + empty + "]" + std::to_string(f.ReadByte());
       },
       "[]5"},
      {"string of the exact length, then the rest", "abcdef",
       [](TBinaryFile& f) {
         // The two reads are separate statements because the operands of + have no fixed order of
         // evaluation; in one expression the second could run first.
         std::string first = f.ReadString(4);
         return first + "|" + f.ReadString(2);
       },
       "abcd|ef"},
      {"mixed primitives in sequence", std::string("\x07\x01\x00\x00\x00zz", 7),
       [](TBinaryFile& f) {
         const int b = f.ReadByte();
         const int i = f.ReadInteger();
         return std::to_string(b) + "," + std::to_string(i) + "," + f.ReadString(2);
       },
       "7,1,zz"},
      {"string longer than the read buffer", big,
       [](TBinaryFile& f) {
         const std::string s = f.ReadString(static_cast<std::int32_t>(700'003));
         // Reports the length and the last four characters, "qend", which keeps a failure readable
         // without printing the whole string.
         return std::to_string(s.size()) + s.substr(s.size() - 4);
       },
       "700003qend"},
      {"integer with only 3 bytes left", "\x01\x02\x03",
       [](TBinaryFile& f) { return std::to_string(f.ReadInteger()); }, "Read beyond end of file"},
      {"integer after a byte, 3 left", "\x09\x01\x02\x03",
       [](TBinaryFile& f) {
         // Uses up one of the four bytes, so the integer finds only three although the file is
         // long enough for one.
         f.ReadByte();
         return std::to_string(f.ReadInteger());
       },
       "Read beyond end of file"},
      {"byte on an empty file", "", [](TBinaryFile& f) { return std::to_string(f.ReadByte()); },
       "Read beyond end of file"},
      {"string one byte longer than the file", "abc",
       [](TBinaryFile& f) { return f.ReadString(4); }, "Read beyond end of file"},
      {"huge length in a short file", "abc", [](TBinaryFile& f) { return f.ReadString(INT32_MAX); },
       "Read beyond end of file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "in.bin";
    test::WriteFile(path, c.content);
    // Opened outside the try block, so a failure to open ends the test as an error and is not
    // taken for a case's expected message.
    TBinaryFile file(path, bmRead);
    std::string got;
    try {
      got = c.read(file);
    } catch (const EInOutError& error) {
      // The message takes the place of the result, so one expected string serves both outcomes.
      // Other exception types are not caught and fail the test.
      got = error.what();
    }
    EXPECT_EQ(got, c.expected);
  }
}

// A negative length is the caller's mistake, not a damaged file: it is refused
// before anything is read.
TEST(BinaryFileRead, NegativeLengthIsRefused) {
  TempDir dir;
  const std::string path = dir / "in.bin";
  test::WriteFile(path, "\x07rest");
  TBinaryFile file(path, bmRead);
  EXPECT_THROW(file.ReadString(-1), std::invalid_argument);
  EXPECT_THROW(file.ReadString(INT32_MIN), std::invalid_argument);
  // Still the first byte of the file, so neither refused call moved the read position.
  EXPECT_EQ(file.ReadByte(), 7);
}

TEST(BinaryFileRead, HugeLengthDoesNotAllocateTheLength) {
  TempDir dir;
  const std::string path = dir / "short.bin";
  test::WriteFile(path, std::string(100, 'x'));
  TBinaryFile file(path, bmRead);
  // Reset before tracking starts, and tracking stops right after the call, because the assertions
  // below allocate strings themselves.
  largestAllocation = 0;
  trackAllocations = true;
  const std::string message = MessageOf([&] { file.ReadString(2'000'000'000); });
  trackAllocations = false;
  EXPECT_EQ(message, "Read beyond end of file");
  // The bound is 1 MiB, or 1,048,576 bytes: room enough for a read buffer, yet far below the
  // 2,000,000,000 asked for from a file of 100 bytes.
  EXPECT_LT(largestAllocation.load(), std::size_t{1} << 20);
}

TEST(BinaryFileRead, ReadOnlyFileCanBeRead) {
  TempDir dir;
  const std::string path = dir / "ro.bin";
  test::WriteFile(path, "\x2A");
  const test::ReadOnlyFile readOnly(path);
  // Without a file that really refuses writing, the test would pass without proving anything.
  if (!readOnly.Unwritable())
    GTEST_SKIP() << "root may write any file and this file system has no immutable flag";
  TBinaryFile file(path, bmRead);
  EXPECT_EQ(file.ReadByte(), 42);
  // Commit on a file opened for reading must not raise an error, even where the file could not be
  // written.
  file.Commit();
}

#if !defined(_WIN32)
// A pipe that nobody writes reads as an empty file instead of holding the
// program in the opening.
TEST(BinaryFileRead, PipeWithoutWriterDoesNotWait) {
  TempDir dir;
  const std::string path = dir / "pipe";
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  // Runs in a child so that the alarm ends only that process: if opening waited for a writer, the
  // signal would stop the child after 10 seconds and the message would not match.
  const std::string message = test::RunInChild([&] {
    ::alarm(10);
    TBinaryFile file(path, bmRead);
    return MessageOf([&] { file.ReadByte(); });
  });
  EXPECT_EQ(message, "Read beyond end of file");
}
#endif

struct OpenCase {
  const char* name;
  // Also sets up the obstacle, such as a file where the path needs a folder.
  std::function<std::string(const TempDir&)> prepare;  // returns the path to open
  TBinaryFileMode mode;
  std::string message;
};

// Each case expects the cause in the message and no trace of the attempt, neither a new directory
// entry nor an open descriptor.
TEST(BinaryFileOpen, FailuresNameTheirCause) {
  const OpenCase cases[] = {
    {"reading a missing file", [](const TempDir& d) { return d / "none.fld"; }, bmRead,
     "File not found"},
    {"reading in a missing folder", [](const TempDir& d) { return d / "no/none.fld"; }, bmRead,
     "Invalid filename"},
    {"reading through a file used as a folder",
     [](const TempDir& d) {
       test::WriteFile(d / "plain", "x");
       return d / "plain/none.fld";
     },
     bmRead, "Invalid filename"},
    {"reading a folder",
     [](const TempDir& d) {
       std::filesystem::create_directory(d / "sub");
       return d / "sub";
     },
     bmRead, "File access denied"},
    {"writing into a missing folder", [](const TempDir& d) { return d / "no/new.fld"; }, bmWrite,
     "Invalid filename"},
    {"writing through a file used as a folder",
     [](const TempDir& d) {
       test::WriteFile(d / "plain", "x");
       return d / "plain/new.fld";
     },
     bmWrite, "Invalid filename"},
    {"writing over a folder",
     [](const TempDir& d) {
       std::filesystem::create_directory(d / "sub");
       return d / "sub";
     },
     bmWrite, "File access denied"},
#if !defined(_WIN32)
    // A renamed file cannot take the place of a pipe or a device.
    {"writing over a pipe",
     [](const TempDir& d) {
       // Throws, because the ASSERT macros return without a value and cannot be used in a function
       // that returns a string.
       if (::mkfifo((d / "pipe").c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed");
       return d / "pipe";
     },
     bmWrite, "File access denied"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = c.prepare(dir);
    // Taken after prepare, so that the files it made are not counted as leftovers.
    const auto before = dir.Entries();
#if !defined(_WIN32)
    const int descriptors = test::OpenDescriptorCount();
#endif
    // When a constructor throws, the object's destructor does not run, so the constructor has to
    // release what it had opened by then; the checks below verify that.
    EXPECT_EQ(MessageOf([&] { TBinaryFile file(path, c.mode); }), c.message);
    EXPECT_EQ(dir.Entries(), before) << "a failed opening left something behind";
#if !defined(_WIN32)
    EXPECT_EQ(test::OpenDescriptorCount(), descriptors) << "a failed opening left a file open";
#endif
  }
}

TEST(BinaryFileOpen, TooManyOpenFiles) {
#if defined(_WIN32)
  GTEST_SKIP()
      << "Windows has no handle limit a process can lower; the code's mapping is tested alone";
#else
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP()
      << "the sanitizer runtime needs free descriptors of its own while an error is raised";
#endif
  TempDir dir;
  const std::string path = dir / "f.bin";
  test::WriteFile(path, "x");
  // The lowered limit applies to the child alone; in the test process it would hit the tests that
  // follow.
  const std::string message = test::RunInChild([&] {
    // dup returns the lowest free descriptor number, and the limit is one above the highest number
    // allowed. If 0 to 4 are in use, next is 5, and a limit of 5 leaves no number for the file
    // about to be opened.
    const int next = ::dup(0);
    ::close(next);
    const rlimit limit{static_cast<rlim_t>(next), static_cast<rlim_t>(next)};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("setrlimit failed");
    return MessageOf([&] { TBinaryFile file(path, bmRead); });
  });
  EXPECT_EQ(message, "Too many open files");
#endif
}

// The system's error number, the code it must turn into and the message that goes with it.
struct ErrnoCase {
  int err;
  int code;
  std::string message;
};

TEST(InOutError, SystemErrorsMapOntoCauses) {
  const ErrnoCase cases[] = {
    {ENOENT, 2, "File not found"},
    {ENOTDIR, 3, "Invalid filename"},
    {EMFILE, 4, "Too many open files"},
    {ENFILE, 4, "Too many open files"},
    {EACCES, 5, "File access denied"},
    {EPERM, 5, "File access denied"},
    {EROFS, 5, "File access denied"},
    {EISDIR, 5, "File access denied"},
    {ENOSPC, 101, "Disk full"},
#if defined(EDQUOT)
    {EDQUOT, 101, "Disk full"},
#endif
    // Unmapped errors keep their own number, even one that equals a fixed code.
    {EIO, EIO, "I/O error " + std::to_string(EIO)},
    {EINTR, EINTR, "I/O error " + std::to_string(EINTR)},
    {ENETDOWN, ENETDOWN, "I/O error " + std::to_string(ENETDOWN)},
    {ENAMETOOLONG, ENAMETOOLONG, "I/O error " + std::to_string(ENAMETOOLONG)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    // The message cannot be derived from the code alone. On Linux EIO is 5, the same number as the
    // fixed code for denied access, yet it must read "I/O error 5", while an error constructed
    // directly from 5 reads "File access denied".
    const EInOutError error = EInOutError::FromErrno(c.err);
    EXPECT_EQ(error.ErrorCode(), c.code);
    // The static function is held to the same table as the object, so the two cannot drift apart.
    EXPECT_EQ(EInOutError::CodeFromErrno(c.err), c.code);
    EXPECT_STREQ(error.what(), c.message.c_str());
  }
}

// Here the numbers are the fixed codes, not system errors. Numbers without a message of their own,
// including zero and negative ones, fall back to "I/O error" and the number.
TEST(InOutError, CodesCarryTheirMessages) {
  const std::pair<int, const char*> cases[] = {
      {2, "File not found"},
      {3, "Invalid filename"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {0, "I/O error 0"},
      {32, "I/O error 32"},
      {-7, "I/O error -7"},
  };
  for (const auto& [code, message] : cases) {
    const EInOutError error(code);
    EXPECT_EQ(error.ErrorCode(), code);
    EXPECT_STREQ(error.what(), message);
  }
}

struct WriterCase {
  const char* name;
  bool targetExists;
  const char* written;
  bool commit;
  bool targetAfter;  // whether the target exists afterwards
  // Compared only when the target is expected to exist.
  std::string contentAfter;
};

// The target is replaced only by Commit; until then it is as it was, and an
// abandoned writer leaves nothing behind.
TEST(BinaryFileWrite, TargetChangesOnlyOnCommit) {
  // Committing without having written anything is a valid save: it empties an old file or creates
  // an empty new one, and differs from abandoning, which keeps the old content.
  const WriterCase cases[] = {
      {"committed over an old file", true, "new", true, true, "new"},
      {"committed over an old file with nothing written", true, "", true, true, ""},
      {"abandoned over an old file", true, "new", false, true, "old"},
      {"committed as a new file", false, "new", true, true, "new"},
      {"committed as a new empty file", false, "", true, true, ""},
      {"abandoned as a new file", false, "new", false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "doc.fld";
    if (c.targetExists) test::WriteFile(path, "old");
    {
      TBinaryFile file(path, bmWrite);
      file.WriteString(c.written);
      // Looks at the target while the writer is still open and has taken its data, the moment at
      // which writing in place would show.
      if (c.targetExists)
        EXPECT_EQ(test::ReadFile(path), "old");
      else
        EXPECT_FALSE(std::filesystem::exists(path));
      // Without Commit, the end of the block destroys the writer, and that alone has to discard
      // the new content.
      if (c.commit) file.Commit();
    }
    // An ASSERT, so that the file is not read below when it is missing.
    ASSERT_EQ(std::filesystem::exists(path), c.targetAfter);
    if (c.targetAfter) {
      EXPECT_EQ(test::ReadFile(path), c.contentAfter);
      // The target must be the only entry, which shows that no temporary file stays beside it.
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{"doc.fld"});
    } else {
      EXPECT_TRUE(dir.Entries().empty());
    }
  }
}

// Commit hashes what it wrote, a large file beside the sync, unless told not
// to; either way the file is complete.
TEST(BinaryFileWrite, CommitHashesTheNewFileUnlessTold) {
  const std::string large(std::size_t{3} << 20, 'x');
  const struct {
    const char* name;
    std::string bytes;
    bool hash;
  } cases[] = {
      {"small, hashed", "new", true},
      {"small, not hashed", "new", false},
      {"large, hashed", large, true},
      {"large, not hashed", large, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "out.txt";
    TBinaryFile file(path, bmWrite);
    if (!c.hash) file.SkipContentHash();
    file.WriteString(c.bytes);
    file.Commit();
    EXPECT_EQ(file.ContentHash(), c.hash ? TContentHash::Of(c.bytes) : 0U);
    EXPECT_TRUE(test::ReadFile(path) == c.bytes);
  }
}

// Starting the write-back as the file grows publishes nothing early and
// keeps every byte in its order, buffered ones too.
TEST(BinaryFileWrite, WriteBackOnTheWayKeepsTheOrderAndTheOldFile) {
  const std::string large(std::size_t{2} << 20, 'x');
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "abandoned");
    TempDir dir;
    const std::string path = dir / "out.txt";
    test::WriteFile(path, "old");
    {
      TBinaryFile file(path, bmWrite);
      file.WriteByte('a');
      file.StartWriteBack();
      file.WriteString(large);
      file.WriteByte('b');
      file.StartWriteBack();
      file.StartWriteBack();
      file.WriteByte('z');
      EXPECT_EQ(test::ReadFile(path), "old");
      if (commit) file.Commit();
    }
    EXPECT_TRUE(test::ReadFile(path) == (commit ? "a" + large + "bz" : "old"));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.txt"});
  }
}

}  // namespace
}  // namespace folion
