#include "DiskWatch.h"

#include <QFileInfo>
#include <exception>

#include "MainFormNames.h"

namespace folion {

TDiskWatch::TDiskWatch(QObject* parent) : QObject(parent) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  poll_.setInterval(SystemNoticesHoldTheFolder() ? kLookOnlyPollMs : kPollMs);
  folder_.setSingleShot(true);
  folder_.setInterval(kSettleMs);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &TDiskWatch::Noticed);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    Noticed();
    folder_.start();
  });
  connect(&settle_, &QTimer::timeout, this, &TDiskWatch::Look);
  connect(&poll_, &QTimer::timeout, this, [this] {
    if (!settling_ && !(StatNow() == reported_)) Noticed();
    if (SystemNoticesHoldTheFolder()) {
      const platform::TFileStat folder = FolderNow();
      if (!(folder == folderLooked_)) {
        folderLooked_ = folder;
        folder_.start();
      }
    }
  });
  connect(&folder_, &QTimer::timeout, this, &TDiskWatch::FolderChanged);
}

platform::TFileStat TDiskWatch::FolderNow() const {
  try {
    return platform::StatFile(ToFileName(dir_));
  } catch (const std::exception&) {
    return {};
  }
}

platform::TFileStat TDiskWatch::StatNow() const {
  try {
    return platform::StatFile(path_);
  } catch (const std::exception&) {
    // Unreadable for now is like not there; the next look tells more.
    return {};
  }
}

void TDiskWatch::Watch(const std::string& path) {
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  settle_.stop();
  folder_.stop();
  settling_ = false;
  path_ = path;
  if (path_.empty()) {
    poll_.stop();
    return;
  }
  const QFileInfo info(FromFileName(path_));
  file_ = info.absoluteFilePath();
  dir_ = info.absolutePath();
  reported_ = StatNow();
  folderLooked_ = FolderNow();
  Rewatch();
  poll_.start();
}

// A file replaced by a rename is a new file to the system: its watch went
// with the old one.
void TDiskWatch::Rewatch() {
  if (SystemNoticesHoldTheFolder()) return;
  if (!watcher_.directories().contains(dir_)) watcher_.addPath(dir_);
  if (!watcher_.files().contains(file_) && QFileInfo::exists(file_)) watcher_.addPath(file_);
}

void TDiskWatch::Noticed() {
  if (path_.empty()) return;
  Rewatch();
  looked_ = StatNow();
  settling_ = true;
  // A file renamed into place was whole before it got there: it is taken at
  // once, unless changes come in a burst (then they settle like writes).
  const bool renamedIn =
      looked_.exists && (looked_.file != reported_.file || looked_.device != reported_.device);
  const bool burst = lastReport_.isValid() && lastReport_.elapsed() < kPollMs;
  settle_.start(renamedIn && !burst ? 0 : kSettleMs);
}

void TDiskWatch::LookAgain(int delayMs) {
  if (path_.empty()) return;
  looked_ = StatNow();
  settling_ = true;
  again_ = true;
  settle_.start(delayMs);
}

void TDiskWatch::Look() {
  Rewatch();
  const platform::TFileStat now = StatNow();
  if (!(now == looked_)) {
    // Still moving: another look later.
    looked_ = now;
    settle_.start(kSettleMs);
    return;
  }
  settling_ = false;
  if (now == reported_ && !again_) return;
  again_ = false;
  reported_ = now;
  lastReport_.start();
  emit FileSettled();
}

}  // namespace folion
