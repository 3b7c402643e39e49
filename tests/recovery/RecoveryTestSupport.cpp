/*
 * Gives the recovery tests temporary folders and small helpers that write, read, swap and age
 * files. Paths are passed as UTF-8 strings and converted through the platform layer where the file
 * system is called.
 */
#include "RecoveryTestSupport.h"

#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>

#include "RecoveryPlatform.h"

namespace folion::test {

namespace fs = std::filesystem;

TScratch::TScratch() {
  std::mt19937_64 random(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / ("folion-recovery-" + std::to_string(random()));
    // Returns false when the name is already taken, so a folder left by another run is not reused
    // and a new name is tried.
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no fresh folder");
}

TScratch::~TScratch() {
  std::error_code ignored;
  // The overload with an error code does not report failures by throwing, which a destructor must
  // not do.
  fs::remove_all(path_, ignored);
}

std::string TScratch::operator/(std::string_view name) const {
  return platform::Utf8Of(path_ / platform::FsPath(name));
}

void Put(const std::string& path, std::string_view bytes) {
  std::ofstream out(platform::FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushed by hand, because the stream's destructor would hide a failed write.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string Get(const std::string& path) {
  std::ifstream in(platform::FsPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ReplaceByRename(const std::string& path, std::string_view bytes) {
  // The temporary file lies beside the target, so the rename stays on one file system. The path
  // then names a new file instead of the old one rewritten.
  const std::string temp = path + ".new";
  Put(temp, bytes);
  fs::rename(platform::FsPath(temp), platform::FsPath(path));
}

// A negative age sets a time in the future: -30 means 30 seconds from now.
void SetAge(const std::string& path, std::int64_t secondsAgo) {
  fs::last_write_time(platform::FsPath(path),
                      fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

}  // namespace folion::test
