#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace folion::test {

// A fresh folder per test, removed with everything in it.
class TScratch {
 public:
  TScratch();
  ~TScratch();
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;
  std::string operator/(std::string_view name) const;
  const std::filesystem::path& Path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

void Put(const std::string& path, std::string_view bytes);
std::string Get(const std::string& path);
// Replaces path the way a careful save does: a new file renamed over it.
void ReplaceByRename(const std::string& path, std::string_view bytes);
// Sets the modification time secondsAgo seconds before now.
void SetAge(const std::string& path, std::int64_t secondsAgo);

}  // namespace folion::test
