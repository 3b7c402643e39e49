#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>

#include "CommandLine.h"
#include "WindowFixture.h"

namespace folion::testing {
namespace {

TEST(CommandLine, ParsesWhatAUserTypes) {
  struct TCase {
    QStringList Arguments;  // after the program name
    TCommandLine::TAction Action;
    QStringList Files;
    QString InText;
  };
  const TCase cases[] = {
      {{}, TCommandLine::caRun, {}, {}},
      {{"plán.fld"}, TCommandLine::caRun, {"plán.fld"}, {}},
      {{"a.fld", "b.tsd"}, TCommandLine::caRun, {"a.fld", "b.tsd"}, {}},
      {{"--", "-x.fld"}, TCommandLine::caRun, {"-x.fld"}, {}},
      {{"--", "--help"}, TCommandLine::caRun, {"--help"}, {}},
      {{"-"}, TCommandLine::caRun, {"-"}, {}},
      {{"-h"}, TCommandLine::caHelp, {}, "Použití: folion [PŘEPÍNAČE] [SOUBOR]"},
      {{"--help", "a.fld"}, TCommandLine::caHelp, {"a.fld"}, "Přepínače:"},
      {{"-v"}, TCommandLine::caVersion, {}, "Folion 1."},
      {{"a.fld", "--version"}, TCommandLine::caVersion, {"a.fld"}, "Folion 1."},
      // Qt's own options go on to the application object.
      {{"-platform", "offscreen", "a.fld"}, TCommandLine::caRun, {"a.fld"}, {}},
      {{"-style=fusion", "-reverse"}, TCommandLine::caRun, {}, {}},
      {{"-x.fld"}, TCommandLine::caError, {}, "Neznámý přepínač \"-x.fld\"."},
      {{"--verbose", "a.fld"}, TCommandLine::caError, {}, "Neznámý přepínač \"--verbose\"."},
      {{"-hv"}, TCommandLine::caError, {}, "Neznámý přepínač \"-hv\"."},
      {{"a.fld", "-platform"}, TCommandLine::caError, {}, "Přepínači \"-platform\" chybí hodnota."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
    const TCommandLine line = ParseCommandLine(QStringList{"folion"} + c.Arguments);
    EXPECT_EQ(line.Action, c.Action);
    if (c.Action != TCommandLine::caError) {
      EXPECT_EQ(line.Files, c.Files);
    }
    EXPECT_TRUE(line.Text.contains(c.InText)) << line.Text.toStdString();
    if (c.Action == TCommandLine::caError) {
      EXPECT_TRUE(line.Text.contains("folion --help")) << line.Text.toStdString();
    }
  }
}

class CommandLineStart : public TWindowTest {};

// The window gets the files the parser found: a name that looks like an
// option opens behind "--".
TEST_F(CommandLineStart, ANameAfterTheEndOfOptionsOpens) {
  WriteDocument(QStringLiteral("-x.fld"), {{"Pomlčka", {"Strana"}}});
  const TCommandLine line = ParseCommandLine({"folion", "--", "-x.fld"});
  ASSERT_EQ(line.Action, TCommandLine::caRun);
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  TMainForm& window = Start(line.Files);
  QDir::setCurrent(previous);
  EXPECT_EQ(DocumentOf(window).FileName, "-x.fld");
  EXPECT_EQ(TreeGroups(), QStringList{"Pomlčka"});
  EXPECT_TRUE(prompts_->Errors.empty());
}

}  // namespace
}  // namespace folion::testing
