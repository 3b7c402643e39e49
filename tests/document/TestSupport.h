#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "AppDocument.h"

namespace folion::test {

// A file's bytes spelt out field by field, independent of the writers.
class Bytes {
 public:
  Bytes& Str(std::string_view text) {
    data_.append(text);
    return *this;
  }
  Bytes& Byte(std::uint8_t value) {
    data_.push_back(static_cast<char>(value));
    return *this;
  }
  Bytes& Int(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
      data_.push_back(static_cast<char>((bits >> shift) & 0xFF));
    return *this;
  }
  // A length-prefixed name of the native format.
  Bytes& Name(std::string_view text) {
    return Byte(static_cast<std::uint8_t>(text.size())).Str(text);
  }
  // A 32-bit length-prefixed string.
  Bytes& Counted(std::string_view text) {
    return Int(static_cast<std::int32_t>(text.size())).Str(text);
  }

  const std::string& str() const noexcept { return data_; }
  operator const std::string&() const noexcept { return data_; }

 private:
  std::string data_;
};

// A fresh folder per test, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }
  // The path of name in the folder, UTF-8 like name itself.
  std::string operator/(std::string_view name) const;
  // Names of the entries in the folder, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path path_;
};

// A UTF-8 path as the file system's own, the way TBinaryFile reads it.
std::filesystem::path PathOf(const std::string& utf8);

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

// The whole document in one comparable line: position, then every group and
// page with all their fields.
std::string Describe(const TAppDocument& document);

// A document that differs from the default one in every field.
void FillSample(TAppDocument& document);

#if !defined(_WIN32)
// Runs body in a forked child and returns what it returned; the child's
// limits and mounts do not reach this process. A child that dies returns
// "child failed".
std::string RunInChild(const std::function<std::string()>& body);
#endif

// The message of the exception the call raises, or "no exception".
std::string MessageOf(const std::function<void()>& call);

#if !defined(_WIN32)
bool RunningAsRoot();

// Number of file descriptors this process holds open.
int OpenDescriptorCount();
#endif

// Takes away the permission to write path: mode 0444, or on Windows the
// read-only attribute.
bool MakeReadOnly(const std::string& path);

// A file read-only for as long as this lives: MakeReadOnly and, for root, who
// ignores modes, the immutable flag where the file system has one.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  // Whether this process is now refused writing to the file.
  bool Unwritable() const noexcept { return unwritable_; }

 private:
  std::string path_;
  bool immutable_ = false;
  bool unwritable_ = false;
};

// Loads bytes stored under fileName (its extension chooses the format) into
// a document and describes the result, or returns the message of the failure
// with the file's path written as {}.
std::string LoadedFrom(const char* fileName, const std::string& bytes);
// The bytes Save writes for document under fileName.
std::string SavedAs(const char* fileName, TAppDocument& document);

}  // namespace folion::test
