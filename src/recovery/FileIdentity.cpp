#include "FileIdentity.h"

#include <cerrno>
#include <fstream>
#include <vector>

#include "BinaryFile.h"
#include "Checksum.h"

namespace folion {

std::uint64_t HashOfFile(const std::string& path) {
  // A device or a FIFO would be read for ever, a folder not at all.
  const platform::TEntryKind kind = platform::KindOf(path);
  if (kind == platform::TEntryKind::Missing) throw EInOutError(2);
  if (kind != platform::TEntryKind::Regular) throw EInOutError(5);
  std::ifstream in(platform::FsPath(path), std::ios::binary);
  if (!in) throw EInOutError::FromErrno(errno != 0 ? errno : ENOENT);
  TContentHash hash;
  std::vector<char> buffer(std::size_t{1} << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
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
  if (!known.stat.exists) return TDiskChange::Changed;
  // A document is a regular file; whatever else is there now is not it.
  if (platform::KindOf(path) != platform::TEntryKind::Regular) return TDiskChange::Changed;
  if (now == known.stat) return TDiskChange::Unchanged;
  if (now.size != known.stat.size) return TDiskChange::Changed;
  if (HashOfFile(path) != known.hash) return TDiskChange::Changed;
  known.stat = now;
  return TDiskChange::Unchanged;
}

}  // namespace folion
