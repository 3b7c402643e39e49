// The recovery folder: where journals begin, which ones no program holds,
// and what is removed or discarded.
#include <filesystem>
#include <random>
#include <system_error>

#include "BinaryFile.h"
#include "Document.h"
#include "Journal.h"
#include "VersionStore.h"

namespace folion {

namespace fs = std::filesystem;
using platform::FsPath;
using platform::Utf8Of;

namespace {

constexpr const char* kJournalExtension = ".journal";
constexpr const char* kDiscarded = "discarded";
constexpr std::int64_t kKeepDiscardedNs = 7LL * 24 * 3600 * 1'000'000'000;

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
