#include <gtest/gtest.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace {

struct TRun {
  int Status = -1;
  QString Out;
  QString Err;
};

// A private home, and no display of any kind: what needs none must run so.
class ProgramCommandLine : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(home_.isValid()); }

  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("HOME", home_.path());
    env.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
    env.insert("XDG_DATA_HOME", home_.filePath(".local/share"));
    env.insert("XDG_STATE_HOME", home_.filePath(".local/state"));
    env.insert("XDG_RUNTIME_DIR", home_.path());
    return env;
  }

  TRun Run(const QString& program, const QStringList& arguments) const {
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.setWorkingDirectory(home_.path());
    process.start(program, arguments);
    TRun run;
    if (!process.waitForFinished(30000)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "still running: " << arguments.join(u' ').toStdString();
      return run;
    }
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // A Windows program writes its lines with CR LF.
    run.Out = QString::fromUtf8(process.readAllStandardOutput()).replace("\r\n", "\n");
    run.Err = QString::fromUtf8(process.readAllStandardError()).replace("\r\n", "\n");
    return run;
  }

  QTemporaryDir home_;
};

struct TCase {
  const char* Program;
  QStringList Arguments;
  int Status;
  QString Out;  // what standard output starts with; empty: nothing at all
  QString Err;  // what standard error starts with; empty: nothing at all
};

const QString kFolion = QStringLiteral(FOLION_PATH);
const QString kTool = QStringLiteral(FOLION_TOOL_PATH);
const QString kVersion = QStringLiteral(FOLION_VERSION);

TEST_F(ProgramCommandLine, HelpVersionAndUsageErrorsNeedNoDisplay) {
  const TCase cases[] = {
      {FOLION_PATH, {"--help"}, 0, "Použití: folion [PŘEPÍNAČE] [SOUBOR]\n", {}},
      {FOLION_PATH, {"-h"}, 0, "Použití: folion [PŘEPÍNAČE] [SOUBOR]\n", {}},
      {FOLION_PATH, {"plán.fld", "--help"}, 0, "Použití: folion", {}},
      {FOLION_PATH, {"--version"}, 0, "Folion " + kVersion + "\n", {}},
      {FOLION_PATH, {"-v"}, 0, "Folion " + kVersion + "\n", {}},
      {FOLION_PATH, {"--bogus"}, 2, {}, "Neznámý přepínač \"--bogus\".\n"},
      {FOLION_PATH, {"-x.fld"}, 2, {}, "Neznámý přepínač \"-x.fld\".\n"},
      {FOLION_TOOL_PATH, {"--version"}, 0, "folion-tool " + kVersion + "\n", {}},
      {FOLION_TOOL_PATH, {"-v"}, 0, "folion-tool " + kVersion + "\n", {}},
      {FOLION_TOOL_PATH, {"--help"}, 0, "Použití: folion-tool PŘÍKAZ", {}},
      {FOLION_TOOL_PATH, {"--bogus"}, 2, {}, "Neznámý přepínač \"--bogus\".\n"},
      {FOLION_TOOL_PATH, {"dump", "a.fld", "b.fld"}, 2, {}, "Chybný počet argumentů"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(
        QString(QString::fromUtf8(c.Program) + " " + c.Arguments.join(u' ')).toStdString());
    const TRun run = Run(QString::fromUtf8(c.Program), c.Arguments);
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_TRUE(c.Out.isEmpty() ? run.Out.isEmpty() : run.Out.startsWith(c.Out))
        << run.Out.toStdString();
    EXPECT_TRUE(c.Err.isEmpty() ? run.Err.isEmpty() : run.Err.startsWith(c.Err))
        << run.Err.toStdString();
  }
}

// Each command's help is its own: its synopsis and the options that are its.
TEST_F(ProgramCommandLine, EveryToolCommandHasItsHelp) {
  const QStringList commands = {"new",     "convert", "dump",  "import", "versions",
                                "restore", "find",    "merge", "diff"};
  for (const QString& command : commands) {
    SCOPED_TRACE(command.toStdString());
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
      const TRun run = Run(kTool, {command, option});
      EXPECT_EQ(run.Status, 0);
      EXPECT_TRUE(run.Out.startsWith("Použití: folion-tool " + command + " "))
          << run.Out.toStdString();
      EXPECT_EQ(run.Out.contains("--case"), command == "find");
      for (const QString& other : commands) {
        if (other != command) {
          EXPECT_FALSE(run.Out.contains("folion-tool " + other + " "));
        }
      }
      EXPECT_EQ(run.Err, QString());
    }
  }
}

TEST_F(ProgramCommandLine, ToolFileArguments) {
  ASSERT_EQ(Run(kTool, {"new", "--", "-x.fld"}).Status, 0);
  ASSERT_TRUE(QFile::exists(home_.filePath("-x.fld")));
  const TRun dumped = Run(kTool, {"dump", "--", "-x.fld"});
  EXPECT_EQ(dumped.Status, 0);
  EXPECT_TRUE(dumped.Out.contains("Strana 1")) << dumped.Out.toStdString();
  EXPECT_EQ(Run(kTool, {"dump", "-x.fld"}).Status, 2);
}

// The window program with a document: started headless, it has opened what
// the system's recently used list names.
class ProgramStart : public ProgramCommandLine {
 protected:
  void SetUp() override {
    ProgramCommandLine::SetUp();
    ASSERT_TRUE(QDir().mkpath(home_.filePath(".config/Brenmoor Software")));
    QFile conf(home_.filePath(".config/Brenmoor Software/Folion.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("[1.10]\nMainForm\\FileAssociations\\CheckOnAppStart=False\n");
    conf.close();
    for (const char* name : {"plán.fld", "-x.fld", "druhý.fld"})
      ASSERT_EQ(Run(kTool, {"new", "--", QString::fromUtf8(name)}).Status, 0);
  }

  // The recently used list once the program has opened a document, or empty.
  QString RecentAfterStart(const QStringList& arguments) {
    QProcessEnvironment env = Environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home_.path());
    process.start(kFolion, arguments);
    EXPECT_TRUE(process.waitForStarted());
    QString recent;
    QFile list(home_.filePath(".local/share/recently-used.xbel"));
    for (QDeadlineTimer deadline(20000); !deadline.hasExpired() && recent.isEmpty();) {
      if (process.state() == QProcess::NotRunning) break;
      QThread::msleep(50);
      if (list.open(QIODevice::ReadOnly)) {
        if (list.readAll().contains("</xbel>")) {
          list.seek(0);
          recent = QString::fromUtf8(list.readAll());
        }
        list.close();
      }
    }
    EXPECT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    process.kill();
    process.waitForFinished();
    return recent;
  }
};

TEST_F(ProgramStart, TheFirstFileOpens) {
#ifdef _WIN32
  GTEST_SKIP() << "the freedesktop.org recently-used list it reads is Linux's";
#endif
  struct TStart {
    QStringList Arguments;
    QString Opened;
    QString NotOpened;
  };
  const TStart starts[] = {
      {{"plán.fld"}, "/pl%C3%A1n.fld", {}},
      {{"--", "-x.fld"}, "/-x.fld", {}},
      {{"plán.fld", "druhý.fld"}, "/pl%C3%A1n.fld", "druh"},
  };
  for (const TStart& s : starts) {
    SCOPED_TRACE(s.Arguments.join(u' ').toStdString());
    QFile::remove(home_.filePath(".local/share/recently-used.xbel"));
    const QString recent = RecentAfterStart(s.Arguments);
    EXPECT_TRUE(recent.contains(s.Opened + "\"")) << recent.toStdString();
    if (!s.NotOpened.isEmpty()) {
      EXPECT_FALSE(recent.contains(s.NotOpened));
    }
  }
}

}  // namespace
