#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "AppDocument.h"
#include "Application.h"
#include "CodePage1250.h"
#include "FACheckForm.h"
#include "FindBar.h"
#include "MainForm.h"
#include "MainFormProbe.h"
#include "MemoryRegistry.h"
#include "OutlineEditor.h"
#include "RecentDocuments.h"
#include "RecentFiles.h"
#include "ScriptedPrompts.h"
#include "SettingsStore.h"
#include "ToolbarFrame.h"

namespace folion::testing {

// A part of the window found by its objectName, as a user's script or an
// accessibility tool would: the window keeps no accessors for tests. Throws
// when it has none (the test fails).
template <class T>
T* Part(const QObject& window, const char* name) {
  T* part = window.findChild<T*>(QString::fromLatin1(name));
  if (part == nullptr) throw std::runtime_error(std::string("no part named ") + name);
  return part;
}

// The outline editor that shows the window's document. Every change goes
// through its editing layer, whose document is read only.
inline TOutlineEditor& OutlineOf(const QObject& window) {
  return *Part<TOutlineEditor>(window, "OutlineEditor");
}
inline TDocumentEditor& EditingOf(const QObject& window) { return OutlineOf(window).Editing(); }
inline const TAppDocument& DocumentOf(const QObject& window) {
  return EditingOf(window).Document();
}

// A command by its name ("SaveItem"). The menus and the toolbar hold actions
// of their own; the command is the window's child.
inline QAction* CommandOf(const QObject& window, const char* name) {
  auto* action = window.findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
  if (action == nullptr) throw std::runtime_error(std::string("no command named ") + name);
  return action;
}

// A group and its pages, named in UTF-8.
struct TGroupContent {
  std::string Name;
  std::vector<std::string> Pages;
};

// The system's recently used list, as a list.
class TRecordedRecentDocuments final : public TRecentDocuments {
 public:
  explicit TRecordedRecentDocuments(QStringList& paths) : paths_(paths) {}
  void AddDocument(const QString& path) override { paths_ << path; }

 private:
  QStringList& paths_;
};

// What the association check dialog saw when the window started.
struct TCheckDialogRun {
  bool WindowVisible = false;
  std::string FileName;  // the document's at that moment
};

// Starts windows the way the program does, with scripted dialogs, settings
// of their own, an empty file-type registry in memory and a check dialog
// that cancels, and writes the documents they open into a private folder.
class TWindowTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(settingsDir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    folion::testing::ClearPlatformStore();
    // Every run of the program starts with this title.
    SetApplicationTitle(QStringLiteral("Folion"));
  }

  void TearDown() override { window_.reset(); }

  TMainForm& Start(QStringList arguments = {}) {
    // A run ends before the next begins, its unsaved changes given up as a
    // "Ne" at the close would: its journal is no crash's to offer.
    if (window_ && TMainFormProbe::Session(*window_))
      TMainFormProbe::Session(*window_)->ChangesDiscarded();
    window_.reset();
    SetApplicationTitle(QStringLiteral("Folion"));
    auto prompts = std::make_unique<TScriptedPrompts>();
    prompts->Answers = std::move(startAnswers_);
    startAnswers_.clear();
    prompts->ChoiceAnswers = std::move(startChoices_);
    startChoices_.clear();
    prompts_ = prompts.get();
    TMainFormOptions options;
    options.Arguments = std::move(arguments);
    auto registry = std::make_unique<TMemoryRegistry>();
    if (prepareRegistry_) prepareRegistry_(*registry);
    options.Registry = std::move(registry);
    options.CheckDialogRunner = [this](TCheckForm& form) {
      // Confirming means every file type ticked.
      if (checkDialogAnswer_ == QDialog::Accepted)
        for (int row = 0; row < form.AssocView->topLevelItemCount(); ++row)
          form.AssocView->topLevelItem(row)->setCheckState(0, Qt::Checked);
      TCheckDialogRun run;
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TMainForm*>(widget)) {
          run.WindowVisible = window->isVisible();
          run.FileName = DocumentOf(*window).FileName;
        }
      checkDialogRuns_.push_back(run);
      return static_cast<int>(checkDialogAnswer_);
    };
    options.RecentDocuments = std::make_unique<TRecordedRecentDocuments>(systemRecent_);
    // Journals and versions of this test alone.
    options.StateFolder = dir_.filePath(QStringLiteral(".state"));
    options.Portable = portable_;
    window_ = std::make_unique<TMainForm>(std::move(prompts), std::move(options));
    return *window_;
  }

  QStringList RecentFiles() const { return Part<TRecentFiles>(*window_, "RecentFiles")->Files(); }

  // Shown and active, so that shortcuts reach it.
  void Show() {
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  // Paths as the program holds them: with the system's separators.
  QString Path(const QString& name) const { return QDir::toNativeSeparators(dir_.filePath(name)); }
  QString Folder() const { return QDir::toNativeSeparators(dir_.path()); }

  // The document layer takes paths in UTF-8 on every system.
  static std::string Native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdString();
  }

  // Writes a document; the position selects the first page of the last group.
  QString WriteDocument(const QString& name, const std::vector<TGroupContent>& groups) {
    const QString path = Path(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    TAppDocument document;
    for (const TGroupContent& wanted : groups) {
      auto group = std::make_unique<TFLDGroup>();
      group->Name = Utf8ToCp1250(wanted.Name);
      for (const std::string& page : wanted.Pages) {
        auto item = std::make_unique<TFLDItem>();
        item->Name = Utf8ToCp1250(page);
        item->Text = Utf8ToCp1250("Text stránky " + page);
        group->Items.Add(std::move(item));
      }
      document.Groups.Add(std::move(group));
    }
    document.CurrentGroup = static_cast<std::int32_t>(groups.size()) - 1;
    document.CurrentItem = groups.empty() || groups.back().Pages.empty() ? -1 : 0;
    document.SetFileName(Native(path));
    document.Save();
    return path;
  }

  QByteArray FileBytes(const QString& path) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // The names of the root nodes, as the tree shows them.
  QStringList TreeGroups() const {
    QStringList names;
    const QAbstractItemModel* model = Part<QTreeView>(*window_, "PageTree")->model();
    if (model == nullptr) return names;
    for (int row = 0; row < model->rowCount(); ++row)
      names << model->index(row, 0).data().toString();
    return names;
  }

  // The names of the document's groups, in UTF-8.
  QStringList DocumentGroups() const {
    QStringList names;
    const TFLDGroups& groups = DocumentOf(*window_).Groups;
    for (std::int32_t i = 0; i < groups.Count(); ++i)
      names << QString::fromStdString(Cp1250ToUtf8(groups.Get(i).Name));
    return names;
  }

  // The title as the window system shows it.
  QString ShownCaption() const {
    window_->winId();
    return window_->windowHandle()->title();
  }

  // Runs an action as a menu or a toolbar click does: from the event loop, so
  // that an error it raises reaches the application's error display.
  static void Click(QAction* action) {
    ASSERT_NE(action, nullptr);
    QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
    QCoreApplication::processEvents();
  }

  // Acts on the next modal dialog once it is open (polling, so that it
  // works however the dialog is reached).
  static void WhenModal(std::function<void(QWidget&)> act) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        timer->deleteLater();
        timer->stop();
        act(*dialog);
      }
    });
    timer->start(10);
  }

  // Lets queued work (a dropped file, say) run.
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  QAction* Command(const char* name) const { return CommandOf(*window_, name); }

  QTemporaryDir dir_;
  QTemporaryDir settingsDir_;
  QStringList systemRecent_;
  std::vector<TCheckDialogRun> checkDialogRuns_;
  // The next Start runs as a portable copy.
  bool portable_ = false;
  QDialog::DialogCode checkDialogAnswer_ = QDialog::Rejected;
  std::function<void(TMemoryRegistry&)> prepareRegistry_;
  std::unique_ptr<TMainForm> window_;
  TScriptedPrompts* prompts_ = nullptr;
  // Answers to the questions of the next start (a journal to recover).
  std::deque<TPrompts::TAnswer> startAnswers_;
  // Answers to the start's choices (a document another window has open).
  std::deque<std::optional<int>> startChoices_;
};

}  // namespace folion::testing
