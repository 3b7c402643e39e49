#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "AppDocument.h"
#include "DiskWatch.h"
#include "DocumentEditor.h"
#include "FileIdentity.h"
#include "MergeBase.h"
#include "OutlineMerge.h"

class QStatusBar;
class QWidget;

namespace folion {

class TDocumentSession;
class TFindController;
class TOutlineEditor;
class TPrompts;
class TSyncBar;

// Makes the open document follow its file when another program (a sync
// tool, git, a second machine) changes it: reloads in place when there is
// nothing unsaved, else offers a merge in a bar above the text; says when the
// file went; offers sync tools' conflict copies beside it for a merge.
// Every change of the document is one step of the editor's history.
class TDiskSync final : public QObject {
  Q_OBJECT
 public:
  struct TParts {
    TDocumentEditor& editing;
    // Written here only for the hash of the file a reload took in, as a Load
    // would set it; the content changes through editing alone.
    TAppDocument& document;
    TDocumentSession* session;
    TOutlineEditor& outline;
    TFindController& find;
    TPrompts& prompts;
    QStatusBar& status;
    QWidget* dialogParent;
    // "<state>/folion"; the merge bases go to "merge-bases" in it.
    std::string stateFolder;
  };
  explicit TDiskSync(TParts parts, QObject* parent = nullptr);
  ~TDiskSync() override;

  // Before the session takes the file just loaded or saved in: its base is
  // kept (a link, which changes the file's status time).
  void KeepBase();
  // After it: the document follows its file from now on (or no file, for a
  // new one).
  void Follow();

  TSyncBar& Bar() const { return *bar_; }

 signals:
  // The document was reloaded or merged (tests wait for it).
  void TookIn();

 private:
  enum class TChoice : std::uint8_t { cMerge, cTheirs, cKeep };

  void FileSettled();
  bool NameBeingTyped() const;
  void Choose(TChoice choice);
  void FolderChanged();
  void MergeConflictCopy();
  // Loads the file at path aside; false (error set) when it cannot be read
  // whole, or it changed while it was read.
  static bool LoadAside(const std::string& path, TAppDocument& into, platform::TFileStat& stat,
                        QString& error);
  // Replaces the outline by merged as one step (unchanged groups stay).
  void TakeOutline(TMergedOutline merged);
  void Reload(TAppDocument& theirs, const TFileIdentity& identity);
  // Merges theirs into the document as one step and says what it did.
  void MergeIn(const TAppDocument& theirs, const QString& from);
  // The file's identity after the base store linked it (only its status
  // time moved then); the one loaded otherwise.
  TFileIdentity AfterKeep(const TFileIdentity& identity) const;
  std::unique_ptr<TAppDocument> LoadBase();
  QString DisplayName() const;
  void Say(const QString& text);

  TParts parts_;
  TSyncBar* bar_;
  TDiskWatch watch_;
  TMergeBaseStore bases_;
  // The file on disk as the document last took it in (loaded, saved, merged,
  // or declined to take in).
  TFileIdentity seen_;
  // The hash of the version the base store holds for the document.
  std::uint64_t baseHash_ = 0;
  // The disk's version waiting for the user's choice, and its identity.
  std::unique_ptr<TAppDocument> pending_;
  TFileIdentity pendingIdentity_;
  // Loads that failed in a row (a file still being written, a damaged one).
  int failedLoads_ = 0;
  // Conflict copies already offered, by full path.
  QStringList offeredCopies_;
  QString offeredCopy_;
};

}  // namespace folion
