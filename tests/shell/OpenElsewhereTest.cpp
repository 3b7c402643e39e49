#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include "DocumentLock.h"
#include "Journal.h"
#include "WindowFixture.h"

namespace folion::testing {
namespace {

const QString kHeld = QStringLiteral("Dokument je už otevřen v jiném okně Folion.");

class OpenElsewhere : public TWindowTest {
 protected:
  std::string Locks() const { return Native(dir_.filePath(QStringLiteral(".state/locks"))); }

  // The journals in the state folder, by whether they are of a named file.
  std::vector<TJournalHeader> JournalHeaders() const {
    const QDir recovery(dir_.filePath(QStringLiteral(".state/recovery")));
    std::vector<TJournalHeader> headers;
    for (const QString& name : recovery.entryList({QStringLiteral("*.journal")}, QDir::Files))
      headers.push_back(ReadJournal(Native(recovery.filePath(name))).Header);
    return headers;
  }
};

TEST_F(OpenElsewhere, TheQuestionAndItsAnswers) {
  const QString path = WriteDocument(QStringLiteral("sdílený.fld"), {{"Sdílená", {"Strana"}}});
  struct TCase {
    const char* Name;
    std::optional<int> Answer;
    bool Opened;
    bool ReadOnly;
    QString Caption;
  };
  const TCase cases[] = {
      {"read-only", 0, true, true, QStringLiteral("sdílený [jen pro čtení] - Folion")},
      {"anyway", 1, true, false, QStringLiteral("sdílený - Folion")},
      {"cancel", 2, false, false, QStringLiteral("(beze jména) - Folion")},
      {"box closed", std::nullopt, false, false, QStringLiteral("(beze jména) - Folion")},
  };
  // Another window has it open.
  const auto other = TDocumentLock::Take(Locks(), Native(path));
  ASSERT_NE(other, nullptr);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    startChoices_ = {c.Answer};
    TMainForm& window = Start({path});
    ASSERT_EQ(prompts_->Choices.size(), 1u);
    EXPECT_TRUE(prompts_->Choices[0].Text.startsWith(kHeld));
    EXPECT_TRUE(prompts_->Choices[0].Text.contains(path));
    EXPECT_EQ(prompts_->Choices[0].Buttons, (QStringList{"Jen pro čtení", "Přesto", "Zrušit"}));
    EXPECT_EQ(DocumentOf(window).Named, c.Opened);
    EXPECT_EQ(TreeGroups(), c.Opened ? QStringList{"Sdílená"} : QStringList{"Skupina 1"});
    EXPECT_EQ(TMainFormProbe::ReadOnly(window), c.ReadOnly);
    EXPECT_EQ(ShownCaption(), c.Caption);
    EXPECT_TRUE(prompts_->Errors.empty());
  }
}

TEST_F(OpenElsewhere, NoQuestionWhenNoOtherWindowHasIt) {
  const QString path = WriteDocument(QStringLiteral("volný.fld"), {{"Volná", {"Strana"}}});
  {
    // Held once, by a window since closed.
    const auto closed = TDocumentLock::Take(Locks(), Native(path));
    ASSERT_NE(closed, nullptr);
  }
  TMainForm& window = Start({path});
  EXPECT_TRUE(prompts_->Choices.empty());
  EXPECT_FALSE(TMainFormProbe::ReadOnly(window));
  // Opening it again in the window that has it asks nothing either.
  prompts_->OpenAnswers = {path};
  window.FileOpen();
  EXPECT_TRUE(prompts_->Choices.empty());
  // Now it is this window's: nobody else gets it.
  EXPECT_EQ(TDocumentLock::Take(Locks(), Native(path)), nullptr);
#ifndef _WIN32
  // What is open is the user's business alone.
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther | QFileDevice::ExeOther;
  const QDir locks(QString::fromStdString(Locks()));
  EXPECT_EQ(QFile::permissions(locks.path()) & others, QFileDevice::Permissions());
  const QStringList files = locks.entryList({QStringLiteral("*.lock")}, QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(QFile::permissions(locks.filePath(files[0])) & others, QFileDevice::Permissions());
#endif
}

TEST_F(OpenElsewhere, AReadOnlyWindowSavesUnderAnotherName) {
  const QString path = WriteDocument(QStringLiteral("cizí.fld"), {{"Cizí", {"Strana"}}});
  const QByteArray before = FileBytes(path);
  const auto other = TDocumentLock::Take(Locks(), Native(path));
  startChoices_ = {0};
  TMainForm& window = Start({path});
  ASSERT_TRUE(TMainFormProbe::ReadOnly(window));
  EditingOf(window).Rename({0, -1}, Utf8ToCp1250("Moje"));
  const QString copy = Path(QStringLiteral("moje.fld"));
  prompts_->SaveAnswers = {copy};
  EXPECT_TRUE(window.FileSave());
  EXPECT_EQ(prompts_->SaveDialogs.size(), 1u);
  EXPECT_EQ(FileBytes(path), before);
  EXPECT_TRUE(QFile::exists(copy));
  EXPECT_EQ(DocumentOf(window).FileName, Native(copy));
  EXPECT_FALSE(TMainFormProbe::ReadOnly(window));
  EXPECT_EQ(ShownCaption(), QStringLiteral("moje - Folion"));
  // The copy is this window's own: the next save writes it.
  EditingOf(window).Rename({0, -1}, Utf8ToCp1250("Moje 2"));
  EXPECT_TRUE(window.FileSave());
  EXPECT_EQ(prompts_->SaveDialogs.size(), 1u);
}

// The window that opened it anyway keeps its unsaved changes in the journal
// of a copy; only the window that has the file journals it.
TEST_F(OpenElsewhere, NeverTwoJournalsOfOneFile) {
  const QString path = WriteDocument(QStringLiteral("jeden.fld"), {{"Jeden", {"Strana"}}});
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "another window has it" : "nobody else has it");
    auto other = held ? TDocumentLock::Take(Locks(), Native(path)) : nullptr;
    if (held) startChoices_ = {1};
    TMainForm& window = Start({path});
    ASSERT_NE(TMainFormProbe::Journal(window), nullptr);
    // Opened, not changed: nothing to journal yet.
    ASSERT_TRUE(TMainFormProbe::Journal(window)->Flush());
    EXPECT_TRUE(JournalHeaders().empty());
    EditingOf(window).Rename({0, -1}, Utf8ToCp1250("Změněná"));
    ASSERT_TRUE(TMainFormProbe::Journal(window)->Flush());
    const std::vector<TJournalHeader> headers = JournalHeaders();
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].Named, !held);
    if (held) {
      EXPECT_NE(headers[0].DocumentPath, FullPathOf(Native(path)));
    }
  }
}

// A real second program: its lock keeps this window out while it runs and
// goes with it when it ends, however it ends.
TEST_F(OpenElsewhere, AnotherProgramHasItUntilItEnds) {
#ifdef _WIN32
  GTEST_SKIP() << "the second program is given this test's state folder through XDG_STATE_HOME "
                  "and a symbolic link, Linux's ways";
#endif
  const QString path = WriteDocument(QStringLiteral("program.fld"), {{"Program", {"Strana"}}});
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // Its state folder is this test's.
  ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral(".state"))));
  ASSERT_TRUE(QDir().mkpath(home.filePath("state")));
  ASSERT_TRUE(QFile::link(dir_.filePath(QStringLiteral(".state")), home.filePath("state/folion")));
  ASSERT_TRUE(QDir().mkpath(home.filePath("config/Brenmoor Software")));
  QFile conf(home.filePath("config/Brenmoor Software/Folion.conf"));
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.write("[1.10]\nMainForm\\FileAssociations\\CheckOnAppStart=False\n");
  conf.close();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", home.path());
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_DATA_HOME", home.filePath("data"));
  env.insert("XDG_STATE_HOME", home.filePath("state"));
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(FOLION_PATH), {path});
  ASSERT_TRUE(program.waitForStarted());
  const auto stop = qScopeGuard([&] {
    program.kill();
    program.waitForFinished();
  });
  // The lock file names the process once it holds the lock.
  const QString pid = QString::number(program.processId()) + "\t";
  bool holds = false;
  for (QDeadlineTimer deadline(20000); !holds && !deadline.hasExpired();) {
    QThread::msleep(50);
    const QDir locks(dir_.filePath(QStringLiteral(".state/locks")));
    for (const QString& name : locks.entryList({QStringLiteral("*.lock")}, QDir::Files)) {
      QFile lock(locks.filePath(name));
      if (lock.open(QIODevice::ReadOnly) && lock.readAll().startsWith(pid.toUtf8())) holds = true;
    }
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
  }
  ASSERT_TRUE(holds);

  startChoices_ = {2};
  Start({path});
  ASSERT_EQ(prompts_->Choices.size(), 1u);
  EXPECT_TRUE(prompts_->Choices[0].Text.startsWith(kHeld));

  // Killed, not closed: nothing of it is left to keep the document.
  program.kill();
  program.waitForFinished();
  TMainForm& window = Start({path});
  EXPECT_TRUE(prompts_->Choices.empty());
  EXPECT_EQ(TreeGroups(), QStringList{"Program"});
  EXPECT_FALSE(TMainFormProbe::ReadOnly(window));
}

}  // namespace
}  // namespace folion::testing
