#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <string>

#include "RecoveryPlatform.h"

namespace folion {

// Watches one file and its folder (sync tools replace a file by renaming
// another over it, which a watch on the file alone loses) and reports a
// change of the file once it has stood still: its size, times and identity
// the same over two looks kSettleMs apart, so that a file still being written
// is never reported half done, and a burst of changes is reported once. A
// file renamed into place (a sync tool's way) is complete as it arrives and
// is reported at once, unless it comes in a burst. A
// look every kPollMs besides catches what the system's notices miss.
class TDiskWatch final : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSettleMs = 150;
  static constexpr int kPollMs = 1000;
  // Where the system's notices keep a watched folder from being removed or
  // renamed (Windows), the watch only looks, this often, file and folder.
  static constexpr int kLookOnlyPollMs = 500;
  static bool SystemNoticesHoldTheFolder() noexcept;

  explicit TDiskWatch(QObject* parent = nullptr);

  // Follows path (UTF-8) from now on; empty: nothing.
  void Watch(const std::string& path);
  const std::string& Path() const noexcept { return path_; }
  // Looks again after delayMs, as after a notice (a caller that could not
  // take the change in yet).
  void LookAgain(int delayMs);

 signals:
  // The file changed (or went) since the last report, or since Watch, and
  // now stands still.
  void FileSettled();
  // Something in the folder changed: a file came, went or was renamed.
  void FolderChanged();

 private:
  void Noticed();
  void Look();
  void Rewatch();
  platform::TFileStat StatNow() const;
  platform::TFileStat FolderNow() const;

  QFileSystemWatcher watcher_;
  QTimer settle_;
  QTimer poll_;
  QTimer folder_;
  std::string path_;
  QString file_;
  QString dir_;
  // What the last report (or Watch) saw, and the last look while settling.
  platform::TFileStat reported_;
  platform::TFileStat looked_;
  // The folder as the last look saw it, where only looks tell of it.
  QElapsedTimer lastReport_;
  platform::TFileStat folderLooked_;
  bool settling_ = false;
  // Reported even when it looks as last reported (LookAgain).
  bool again_ = false;
};

}  // namespace folion
