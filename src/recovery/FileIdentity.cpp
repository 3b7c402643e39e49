/*
 * Decides whether a document file still holds known bytes: the cheap stat is compared first, and
 * the whole file is hashed only when the stats differ but the sizes agree.
 */
#include "FileIdentity.h"

#include <cerrno>
#include <fstream>
#include <vector>

#include "BinaryFile.h"
#include "Checksum.h"

namespace folion {

std::uint64_t HashOfFile(const std::string& path) {
  std::ifstream in(platform::FsPath(path), std::ios::binary);
  if (!in) throw EInOutError::FromErrno(errno != 0 ? errno : ENOENT);
  TContentHash hash;
  std::vector<char> buffer(std::size_t{1} << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The final read usually comes up short and ends the loop, so gcount, not the buffer size,
    // says how many bytes to hash.
    hash.Update(buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) throw EInOutError::FromErrno(errno != 0 ? errno : EIO);
  return hash.Value();
}

TFileIdentity IdentityOfFile(const std::string& path) {
  TFileIdentity identity;
  identity.stat = platform::StatFile(path);
  if (identity.stat.exists) identity.hash = HashOfFile(path);
  return identity;
}

TDiskChange CheckDiskFile(TFileIdentity& known, const std::string& path) {
  const platform::TFileStat now = platform::StatFile(path);
  if (!now.exists) return TDiskChange::Missing;
  // With no file known before, there are no bytes to compare, so whatever is there now counts as
  // changed.
  if (!known.stat.exists) return TDiskChange::Changed;
  if (now == known.stat) return TDiskChange::Unchanged;
  if (now.size != known.stat.size) return TDiskChange::Changed;
  if (HashOfFile(path) != known.hash) return TDiskChange::Changed;
  known.stat = now;
  return TDiskChange::Unchanged;
}

}  // namespace folion
