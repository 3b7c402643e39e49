#include "DocumentSession.h"

#include "NativeFormat.h"
#include "StaleTemporaries.h"

namespace folion {

TDocumentSession::TDocumentSession(TDocumentEditor& editor, const std::string& stateFolder,
                                   TJournalWriter::TFaultHandler onFault)
    : editor_(editor),
      versions_(platform::Utf8Of(platform::FsPath(stateFolder) / "versions")),
      folder_(platform::Utf8Of(platform::FsPath(stateFolder) / "recovery")),
      journal_(std::make_unique<TDocumentJournal>(editor, folder_, std::move(onFault))),
      locksFolder_(platform::Utf8Of(platform::FsPath(stateFolder) / "locks")) {}

TDocumentSession::~TDocumentSession() = default;

void TDocumentSession::RememberFile() {
  const TAppDocument& document = editor_.Document();
  try {
    identity_.stat = platform::StatFile(document.FileName);
  } catch (const std::exception&) {
    // An unreadable stat must not turn a finished load or save into an error; the identity then
    // carries only the hash.
    identity_.stat = {};
  }
  // The hash comes from the load or the save that has just moved the bytes.
  identity_.hash = document.FileHash;
}

namespace {

// A lock that cannot be taken for want of a folder keeps nobody out.
std::unique_ptr<TDocumentLock> TryLock(const std::string& folder, const std::string& fileName,
                                       bool& heldElsewhere) {
  heldElsewhere = false;
  try {
    auto lock = TDocumentLock::Take(folder, fileName);
    heldElsewhere = lock == nullptr;
    return lock;
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

bool TDocumentSession::HeldElsewhere(const std::string& fileName) {
  const std::string full = FullPathOf(fileName);
  if (lock_ && lock_->DocumentPath() == full) return false;
  bool elsewhere = false;
  pending_ = TryLock(locksFolder_, fileName, elsewhere);
  return elsewhere;
}

void TDocumentSession::HoldAndRestart() {
  const TAppDocument& document = editor_.Document();
  const std::string full = FullPathOf(document.FileName);
  if (lock_ && lock_->DocumentPath() == full) {
    shared_ = false;
  } else if (pending_ && pending_->DocumentPath() == full) {
    lock_ = std::move(pending_);
    shared_ = false;
  } else {
    bool elsewhere = false;
    lock_ = TryLock(locksFolder_, document.FileName, elsewhere);
    shared_ = elsewhere;
  }
  pending_.reset();
  if (shared_) {
    journal_->Restart({false, document.Title, document.FileName, identity_});
  } else {
    journal_->Restart({true, full, document.FileName, identity_});
  }
}

void TDocumentSession::Loaded() {
  RememberFile();
  HoldAndRestart();
}

void TDocumentSession::Saved() {
  RememberFile();
  HoldAndRestart();
  RemoveStaleTemporaries(editor_.Document().FileName);
}

void TDocumentSession::Created(const std::string& fromFile) {
  lock_.reset();
  pending_.reset();
  shared_ = false;
  identity_ = {};
  TFileIdentity base;
  if (!fromFile.empty()) base = IdentityOfFile(fromFile);
  journal_->Restart({false, editor_.Document().Title, fromFile, base});
}

void TDocumentSession::Imported(const std::string& fromFile) {
  identity_ = {};
  // A file without an identity never matches the disk, so the first change
  // writes a snapshot.
  journal_->Restart({false, editor_.Document().Title, fromFile, TFileIdentity{}});
}

void TDocumentSession::ChangesDiscarded() { journal_->End(); }

TDiskChange TDocumentSession::CheckDiskFile() {
  // Qualified because the member of the same name hides the free function.
  return folion::CheckDiskFile(identity_, editor_.Document().FileName);
}

TKeepResult TDocumentSession::KeepVersion() {
  // The identity of the file loaded or saved spares reading it again.
  return versions_.Keep(editor_.Document().FileName, NowNs(), &identity_);
}

std::vector<TKeptVersion> TDocumentSession::Versions() const {
  return versions_.List(editor_.Document().FileName);
}

std::vector<TOrphanJournal> TDocumentSession::Orphans(const std::string& documentPath) {
  std::vector<TOrphanJournal> all = folder_.Orphans();
  if (documentPath.empty()) return all;
  // Journals of named documents hold the full path, so the argument is brought to the same form
  // before comparing. Unnamed journals are not matched.
  const std::string wanted = FullPathOf(documentPath);
  std::vector<TOrphanJournal> some;
  for (TOrphanJournal& orphan : all)
    if (orphan.Content.Header.Named && orphan.Content.Header.DocumentPath == wanted)
      some.push_back(std::move(orphan));
  // The others' locks are released here: they stay for the next start.
  return some;
}

TDocumentSession::TRecovered TDocumentSession::Recover(TOrphanJournal& orphan,
                                                       const std::string& unnamedTitle) {
  TJournalHeader header = orphan.Content.Header;
  TRecovered result = TRecovered::rcUnnamed;
  std::string source;
  std::optional<std::size_t> snapshot;
  if (header.Named &&
      folion::CheckDiskFile(header.Identity, header.DocumentPath) == TDiskChange::Unchanged) {
    result = TRecovered::rcNamed;
    source = header.DocumentPath;
  } else {
    source = folder_.BasePath(header);
    // The records apply only to the bytes they were made on; without those, a
    // snapshot of the whole document among them will do.
    bool usable = !(source.empty() && header.Named);
    // The base is the program's own file of the recorded size: anything else
    // there (a link, a device, a file grown meanwhile) is not read.
    if (usable && !source.empty()) {
      const platform::TEntry base = platform::LookAt(source);
      usable = base.kind == platform::TEntryKind::Regular &&
               base.size == header.Identity.stat.size && HashOfFile(source) == header.Identity.hash;
    }
    if (!usable) {
      snapshot = LastSnapshot(orphan.Content.Records);
      if (!snapshot)
        throw EJournalBaseError(source.empty() ||
                                platform::LookAt(source).kind == platform::TEntryKind::Missing);
      source.clear();
    }
  }
  // Built aside first, so that a journal that does not fit changes nothing.
  TAppDocument rebuilt;
  TDocumentEditor aside(rebuilt);
  aside.Reset([&](TAppDocument& document) {
    if (source.empty()) {
      document.New();
    } else {
      document.SetFileName(source);
      document.Load();
    }
  });
  ReplayEdits(aside, orphan.Content.Records, snapshot.value_or(0));
  // A position the records leave outside the outline is fitted as the file
  // reader fits one.
  FitPosition(rebuilt);

  TakeRebuilt(rebuilt, header, result, unnamedTitle);
  editor_.MarkSaved(result == TRecovered::rcNamed);
  editor_.MarkUnsaved();
  identity_ = result == TRecovered::rcNamed ? header.Identity : TFileIdentity{};
  pending_.reset();
  shared_ = false;
  bool elsewhere = false;
  lock_ = result == TRecovered::rcNamed ? TryLock(locksFolder_, header.DocumentPath, elsewhere)
                                        : nullptr;
  journal_->Adopt(orphan);
  return result;
}

// The journal is paused meanwhile: the swap is not an edit to record.
void TDocumentSession::TakeRebuilt(TAppDocument& rebuilt, const TJournalHeader& header,
                                   TRecovered result, const std::string& unnamedTitle) {
  if (result == TRecovered::rcNamed) {
    rebuilt.SetFileName(header.DocumentPath);
    rebuilt.FileHash = header.Identity.hash;
  } else {
    rebuilt.SetFileName(unnamedTitle);
  }
  const TJournalPause pause(journal_.get());
  editor_.Replace(std::move(rebuilt));
}

void TDocumentSession::Discard(TOrphanJournal& orphan) {
  // The orphan gives up its file before the folder is asked to discard the path.
  orphan.File.reset();
  folder_.Discard(orphan.Path);
}

}  // namespace folion
