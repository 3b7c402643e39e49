#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DocumentEditor.h"
#include "DocumentLock.h"
#include "EditJournal.h"
#include "FileIdentity.h"
#include "Journal.h"
#include "VersionStore.h"

namespace folion {

// What keeps one window's document safe besides Save: the identity of the
// file it loaded or last saved, the journal of its unsaved changes and the
// versions its saves replace. The window tells it what happened to the
// document; it never writes the document file.
class TDocumentSession final {
 public:
  // stateFolder: "<state>/folion"; journals go to "recovery", versions to
  // "versions" in it. onFault runs once on the journal's thread when writing
  // the journal fails.
  TDocumentSession(TDocumentEditor& editor, const std::string& stateFolder,
                   TJournalWriter::TFaultHandler onFault);
  ~TDocumentSession();
  TDocumentSession(const TDocumentSession&) = delete;
  TDocumentSession& operator=(const TDocumentSession&) = delete;

  // Whether another running window has the document file open. When none
  // has, this window holds it from now on for the Loaded that follows.
  bool HeldElsewhere(const std::string& fileName);
  // The document asked about is not going to be loaded after all.
  void CancelHold() noexcept { pending_.reset(); }

  // The document was loaded from its FileName, or saved there. The window
  // holds the file unless another one does: then the document is shared, and
  // its journal is that of a copy, so no file ever has two.
  void Loaded();
  void Saved();
  bool Shared() const noexcept { return shared_; }
  // A new document, or a kept version opened as one (path: the version).
  void Created(const std::string& fromFile = {});
  // A new document read from another program's file, which is no base to
  // replay edits on: the journal starts with the whole document.
  void Imported(const std::string& fromFile);
  // The unsaved changes were given up: the journal goes.
  void ChangesDiscarded();

  // Whether the file at the document's name is still the one loaded or saved.
  TDiskChange CheckDiskFile();
  // The document took in the file now on disk (merged it): Save writes over
  // that one without asking. The journal goes on from where it started.
  void TakeDiskFile(const TFileIdentity& identity) { identity_ = identity; }
  // Before a save replaces the file at the document's name.
  TKeepResult KeepVersion();
  std::vector<TKeptVersion> Versions() const;

  // Journals of programs no longer running: all, or those of one document.
  std::vector<TOrphanJournal> Orphans(const std::string& documentPath = {});
  enum class TRecovered : std::uint8_t {
    // Applied to the document file, which has not changed.
    rcNamed,
    // The document file changed (or never had a name): a new, unnamed document.
    rcUnnamed,
  };
  // Replays the orphan into the editor's document, which becomes modified
  // and unsaved with an empty history; the journal carries on. Throws when
  // the journal cannot be applied (the document is then left as it was).
  TRecovered Recover(TOrphanJournal& orphan, const std::string& unnamedTitle);
  void Discard(TOrphanJournal& orphan);

  TDocumentJournal& Journal() { return *journal_; }
  TVersionStore& Store() { return versions_; }
  TRecoveryFolder& Folder() { return folder_; }

 private:
  void RememberFile();
  // Holds the document's file if it can, and restarts the journal for it.
  void HoldAndRestart();
  // Moves the rebuilt outline into the editor's document under the name the
  // recovery chose.
  void TakeRebuilt(TAppDocument& rebuilt, const TJournalHeader& header, TRecovered result,
                   const std::string& unnamedTitle);

  TDocumentEditor& editor_;
  TVersionStore versions_;
  TRecoveryFolder folder_;
  std::unique_ptr<TDocumentJournal> journal_;
  TFileIdentity identity_;
  std::string locksFolder_;
  std::unique_ptr<TDocumentLock> lock_;
  // Taken by HeldElsewhere for the document about to be loaded.
  std::unique_ptr<TDocumentLock> pending_;
  bool shared_ = false;
};

}  // namespace folion
