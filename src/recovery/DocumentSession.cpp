#include "DocumentSession.h"

#include "StaleTemporaries.h"

namespace folion {

TDocumentSession::TDocumentSession(TDocumentEditor& editor, const std::string& stateFolder,
                                   TJournalWriter::TFaultHandler onFault)
    : editor_(editor),
      versions_(platform::Utf8Of(platform::FsPath(stateFolder) / "versions")),
      folder_(platform::Utf8Of(platform::FsPath(stateFolder) / "recovery")),
      journal_(std::make_unique<TDocumentJournal>(editor, folder_, std::move(onFault))) {}

TDocumentSession::~TDocumentSession() = default;

void TDocumentSession::RememberFile() {
  const TAppDocument& document = editor_.Document();
  try {
    identity_.stat = platform::StatFile(document.FileName);
  } catch (const std::exception&) {
    identity_.stat = {};
  }
  // The hash comes from the load or the save that has just moved the bytes.
  identity_.hash = document.FileHash;
}

void TDocumentSession::Loaded() {
  RememberFile();
  const TAppDocument& document = editor_.Document();
  journal_->Restart({true, FullPathOf(document.FileName), document.FileName, identity_});
}

void TDocumentSession::Saved() {
  RememberFile();
  const TAppDocument& document = editor_.Document();
  journal_->Restart({true, FullPathOf(document.FileName), document.FileName, identity_});
  RemoveStaleTemporaries(document.FileName);
}

void TDocumentSession::Created(const std::string& fromFile) {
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
  return folion::CheckDiskFile(identity_, editor_.Document().FileName);
}

TKeepResult TDocumentSession::KeepVersion() {
  return versions_.Keep(editor_.Document().FileName, NowNs());
}

std::vector<TKeptVersion> TDocumentSession::Versions() const {
  return versions_.List(editor_.Document().FileName);
}

std::vector<TOrphanJournal> TDocumentSession::Orphans(const std::string& documentPath) {
  std::vector<TOrphanJournal> all = folder_.Orphans();
  if (documentPath.empty()) return all;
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
    if (usable && !source.empty())
      usable = platform::StatFile(source).exists && HashOfFile(source) == header.Identity.hash;
    if (!usable) {
      snapshot = LastSnapshot(orphan.Content.Records);
      if (!snapshot) throw EJournalBaseError(source.empty() || !platform::StatFile(source).exists);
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

  TakeRebuilt(rebuilt, header, result, unnamedTitle);
  editor_.MarkSaved(result == TRecovered::rcNamed);
  editor_.MarkUnsaved();
  identity_ = result == TRecovered::rcNamed ? header.Identity : TFileIdentity{};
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
  orphan.File.reset();
  folder_.Discard(orphan.Path);
}

}  // namespace folion
