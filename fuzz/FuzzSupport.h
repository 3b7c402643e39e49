#pragma once

// Shared by the reader fuzzers: the input as a file the readers can open,
// and the comparison of two outlines for the round-trip check.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BinaryFile.h"
#include "FLDocumentObjects.h"
#include "NativeFormat.h"

namespace folion::fuzz {

// An in-memory file reopened by path for every input, so the readers run
// through TBinaryFile exactly as they do for a file on disk.
class InputFile {
 public:
  InputFile() : handle_(::memfd_create("folion-fuzz-input", 0)) {
    if (handle_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(handle_);
  }
  const std::string& Fill(const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(handle_, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
      const ssize_t put = ::pwrite(handle_, data + done, size - done, static_cast<off_t>(done));
      if (put <= 0) std::abort();
      done += static_cast<std::size_t>(put);
    }
    return path_;
  }

 private:
  int handle_;
  std::string path_;
};

// A folder for the files the round trip writes, removed at exit.
inline std::string ScratchFile(const char* name) {
  static const std::string folder = [] {
    std::string pattern =
        (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm")
                                             : std::filesystem::temp_directory_path().string()) +
        "/folion-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    static const std::string removeAtExit = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removeAtExit, ignored);
    });
    return pattern;
  }();
  return folder + "/" + name;
}

inline bool SameItem(const TFLDItem& a, const TFLDItem& b) {
  return a.Name == b.Name && a.Text == b.Text && a.SelStart == b.SelStart &&
         a.SelLength == b.SelLength;
}

inline bool SameContent(const TOutlineContent& a, const TOutlineContent& b) {
  if (a.CurrentGroup != b.CurrentGroup || a.CurrentItem != b.CurrentItem) return false;
  if (a.Groups.Count() != b.Groups.Count()) return false;
  for (std::int32_t g = 0; g < a.Groups.Count(); ++g) {
    const TFLDGroup& x = a.Groups.Get(g);
    const TFLDGroup& y = b.Groups.Get(g);
    if (x.Name != y.Name || x.Expanded != y.Expanded || x.Tag != y.Tag || x.Text != y.Text ||
        x.SelStart != y.SelStart || x.SelLength != y.SelLength ||
        x.Items.Count() != y.Items.Count())
      return false;
    for (std::int32_t i = 0; i < x.Items.Count(); ++i)
      if (!SameItem(x.Items.Get(i), y.Items.Get(i))) return false;
  }
  return true;
}

// The position a reader delivers must fit the outline it read.
inline bool PositionFits(const TOutlineContent& c) {
  if (c.CurrentGroup == -1) return c.CurrentItem == -1;
  if (c.CurrentGroup < 0 || c.CurrentGroup >= c.Groups.Count()) return false;
  return c.CurrentItem >= -1 && c.CurrentItem < c.Groups.Get(c.CurrentGroup).Items.Count();
}

// Reads the input with read; a file that is not a document may only raise
// the two error classes. A document read must survive writing and reading
// back unchanged.
template <class Read, class Write>
int CheckReader(const std::uint8_t* data, std::size_t size, Read read, Write write) {
  static InputFile input;
  const std::string& path = input.Fill(data, size);
  TOutlineContent content;
  try {
    TBinaryFile file(path, bmRead);
    read(file, content);
    file.Commit();
  } catch (const EInOutError&) {
    return 0;
  } catch (const EDocumentError&) {
    return 0;
  }
  if (!PositionFits(content)) std::abort();
  const std::string copy = ScratchFile("copy");
  {
    TBinaryFile file(copy, bmWrite);
    write(file, content);
    file.Commit();
  }
  TOutlineContent again;
  {
    TBinaryFile file(copy, bmRead);
    read(file, again);
  }
  if (!SameContent(content, again)) std::abort();
  return 0;
}

}  // namespace folion::fuzz
