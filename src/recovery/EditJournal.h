#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DocumentEditor.h"
#include "Journal.h"

namespace folion {

// An edit as a journal record: the edit's fields and, for an insert, the
// record it brought (copied from document, where it is when the edit is
// reported), for a reset the whole outline.
std::string EncodeEdit(const TEdit& edit, const TAppDocument& document);
struct TRecordedEdit {
  TEdit Edit;
  // A reset's outline and position.
  TFLDGroups Outline;
  TPosition OutlinePosition;
};
// Throws EJournalError for a payload that is no edit.
TRecordedEdit DecodeEdit(const std::string& payload);

// Applies recorded edits to the editor's document, which must be what they
// were made on. A reset is applied through Reset. Throws EJournalError (or
// the editor's errors) when a record does not fit the document.
void ReplayEdits(TDocumentEditor& editor, const std::vector<TJournalRecord>& records,
                 std::size_t from = 0);
// The index of the last reset (a snapshot of the whole document) among the
// records, or nullopt: the records before it are not needed to replay.
std::optional<std::size_t> LastSnapshot(const std::vector<TJournalRecord>& records);

// Where a document's journal starts from.
struct TJournalBase {
  bool Named = false;
  // The full path of a named document; an unnamed one's name.
  std::string DocumentPath;
  // The file the document was loaded from: a named document's own file,
  // or a kept version opened as a new document; empty for a new document.
  std::string File;
  TFileIdentity Identity;
};

// Keeps the journal of one open document: it begins at the first change
// after a load or a save, records every edit the editor reports and ends when
// the document is saved or its changes are given up.
class TDocumentJournal final : public TEditObserver {
 public:
  // onFault runs on the journal's own thread, once, when writing fails.
  TDocumentJournal(TDocumentEditor& editor, TRecoveryFolder& folder,
                   TJournalWriter::TFaultHandler onFault);
  ~TDocumentJournal() override;
  TDocumentJournal(const TDocumentJournal&) = delete;
  TDocumentJournal& operator=(const TDocumentJournal&) = delete;

  // The document is now what base names (after New, Open, Save): a journal
  // still open is removed; the next change begins a new one.
  void Restart(TJournalBase base);
  // Removes the journal; nothing more is recorded until Restart.
  void End();
  // Carries on a recovered journal (already replayed) instead of a new one.
  void Adopt(TOrphanJournal& orphan);
  // Not recording while replaying.
  void Pause(bool paused) noexcept { paused_ = paused; }

  bool Active() const noexcept { return writer_ != nullptr; }
  const std::string& Path() const noexcept { return path_; }
  // Waits until what has been recorded is on the disk.
  bool Flush();

  void Applied(const TEdit& edit) override;
  void Settled() override;

 private:
  void Close(bool remove);
  void WriteSnapshot();

  TDocumentEditor& editor_;
  TRecoveryFolder& folder_;
  TJournalWriter::TFaultHandler onFault_;
  TJournalBase base_;
  bool ended_ = true;
  bool paused_ = false;
  // Once writing has failed, recovery stays off until the next Restart.
  bool failed_ = false;
  // The journal holds the whole document (its base file was no good).
  bool snapshot_ = false;
  std::unique_ptr<TJournalWriter> writer_;
  std::string path_;
};

// Stops a journal recording while the window puts another document in the
// place of the one it records: what is about to be dropped is not written.
class TJournalPause final {
 public:
  explicit TJournalPause(TDocumentJournal* journal) noexcept : journal_(journal) {
    if (journal_ != nullptr) journal_->Pause(true);
  }
  ~TJournalPause() {
    if (journal_ != nullptr) journal_->Pause(false);
  }
  TJournalPause(const TJournalPause&) = delete;
  TJournalPause& operator=(const TJournalPause&) = delete;

 private:
  TDocumentJournal* journal_;
};

}  // namespace folion
