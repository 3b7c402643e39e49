#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "KeyFile.h"
#include "XdgRegistry.h"

namespace folion {
namespace {

std::string ReadAll(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// ASSERT_TRUE needs a void function and leaves only this helper, not the calling test. The QFile
// destructor flushes and closes, so the data is on disk on return.
void WriteAll(const QString& fileName, const QByteArray& data) {
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(data);
}

TEST(KeyFile, EditsKeepTheLinesTheyDoNotTouch) {
  QTemporaryDir dir;
  const QString name = dir.filePath("mimeapps.list");
  WriteAll(name,
           "# the user's own comment\n"
           "[Default Applications]\n"
           "text/plain=gedit.desktop;\n"
           "\n"
           "[Added Associations]\n"
           "image/png=a.desktop;b.desktop;\n");
  TKeyFile file;
  ASSERT_TRUE(file.Load(name));
  EXPECT_EQ(file.List("Added Associations", "image/png"), QStringList({"a.desktop", "b.desktop"}));
  file.SetList("Default Applications", "application/x-t", {"t.desktop"});
  file.SetList("Added Associations", "image/png", {"b.desktop"});
  file.SetList("Removed Associations", "text/x", {"x.desktop"});
  ASSERT_TRUE(file.Save(name));
  // The user's comment and the untouched line stay as written.
  const std::string saved = ReadAll(name);
  EXPECT_EQ(saved.rfind("# the user's own comment\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("\ntext/plain=gedit.desktop;\n"), std::string::npos) << saved;
  TKeyFile again;
  ASSERT_TRUE(again.Load(name));
  EXPECT_EQ(again.List("Default Applications", "text/plain"), QStringList{"gedit.desktop"});
  EXPECT_EQ(again.List("Default Applications", "application/x-t"), QStringList{"t.desktop"});
  EXPECT_EQ(again.List("Added Associations", "image/png"), QStringList{"b.desktop"});
  EXPECT_EQ(again.List("Removed Associations", "text/x"), QStringList{"x.desktop"});
  file.SetList("Added Associations", "image/png", {});
  EXPECT_FALSE(file.RawValue("Added Associations", "image/png").has_value());
  EXPECT_FALSE(file.Load(dir.filePath("missing")));

  // A file begun afresh keeps its groups apart too.
  TKeyFile fresh;
  fresh.SetValue("A", "k", "v");
  fresh.SetValue("B", "k", "w");
  ASSERT_TRUE(fresh.Save(name));
  EXPECT_EQ(ReadAll(name), "[A]\nk=v\n\n[B]\nk=w\n");
  // Nor is a file that is no key file taken for an empty one.
  WriteAll(name, "key before any group=1\n");
  EXPECT_FALSE(fresh.Load(name));
  EXPECT_FALSE(fresh.HasGroup("A"));
}

TEST(KeyFile, StringEscapesRoundTrip) {
  struct Case {
    const char* value;
    const char* raw;
  } cases[] = {
      {"plain", "plain"},
      {"a\\b", "a\\\\b"},
      {" lead", "\\slead"},
      {"in side", "in side"},
      {"two\nlines and\rcr", "two\\nlines and\\rcr"},
      {"", ""},
      {"ěščř", "ěščř"},
  };
  QTemporaryDir dir;
  const QString name = dir.filePath("entry.desktop");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TKeyFile written;
    written.SetValue("G", "k", QString::fromUtf8(c.value));
    EXPECT_EQ(written.RawValue("G", "k"), QString::fromUtf8(c.raw));
    WriteAll(name, QByteArray("[G]\nk=") + c.raw + "\n");
    TKeyFile read;
    ASSERT_TRUE(read.Load(name));
    EXPECT_EQ(read.Value("G", "k"), QString::fromUtf8(c.value));
  }
  TKeyFile file;
  file.SetList("G", "k", {"a;b", "c\\d"});
  EXPECT_EQ(file.List("G", "k"), QStringList({"a;b", "c\\d"}));
}

// A Windows-style command becomes an Exec value whose arguments are the
// program and the file, and back.
TEST(ExecLine, CommandsBecomeQuotedExecValues) {
  struct Case {
    const char* name;
    const char* command;
    const char* exec;
    QStringList args;
    const char* back;
  } cases[] = {
      {"plain path",
       "\"/usr/bin/folion\" \"%1\"",
       "/usr/bin/folion %f",
       {"/usr/bin/folion", "%f"},
       "\"/usr/bin/folion\" \"%1\""},
      {"blanks",
       "\"/opt/Folion App/folion\" \"%1\"",
       "\"/opt/Folion App/folion\" %f",
       {"/opt/Folion App/folion", "%f"},
       "\"/opt/Folion App/folion\" \"%1\""},
      {"reserved characters",
       "\"/opt/a$b\\c`d/folion\" \"%1\"",
       "\"/opt/a\\$b\\\\c\\`d/folion\" %f",
       {"/opt/a$b\\c`d/folion", "%f"},
       "\"/opt/a$b\\c`d/folion\" \"%1\""},
      {"percent sign",
       "\"/opt/100%/folion\" \"%1\"",
       "/opt/100%%/folion %f",
       {"/opt/100%%/folion", "%f"},
       "\"/opt/100%/folion\" \"%1\""},
      {"parameters", "\"/p\" -n \"%1\"", "/p -n %f", {"/p", "-n", "%f"}, "\"/p\" -n \"%1\""},
      {"no file", "\"/p\"", "/p", {"/p"}, "\"/p\""},
      {"unquoted program", "/p %1", "/p %f", {"/p", "%f"}, "\"/p\" \"%1\""},
  };
  // A percent sign starts a field code in Exec, so "100%" is stored as "100%%"; SplitExec leaves
  // it doubled and CommandFromExec makes it single again. The way back also normalises quoting:
  // "/p %1" returns with both the program and the file quoted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString exec = ExecFromCommand(QString::fromUtf8(c.command));
    EXPECT_EQ(exec, QString::fromUtf8(c.exec));
    EXPECT_EQ(SplitExec(exec), c.args);
    EXPECT_EQ(CommandFromExec(exec), QString::fromUtf8(c.back));
  }
}

TEST(ExecLine, OtherProgramsExecValues) {
  struct Case {
    const char* exec;
    const char* command;
  } cases[] = {
      {"gedit %U", "\"gedit\" \"%1\""},
      {"/usr/bin/libreoffice --writer %F", "\"/usr/bin/libreoffice\" --writer \"%1\""},
      {"foo %i %c -x %u", "\"foo\" -x \"%1\""},
      {"\"/opt/My Editor/ed\" \"two words\" %f", "\"/opt/My Editor/ed\" \"two words\" \"%1\""},
  };
  // Each of %f, %F, %u and %U becomes a quoted "%1", while %i and %c vanish: "foo %i %c -x %u"
  // keeps just the program, -x and the file. Arguments with blanks are quoted again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exec);
    EXPECT_EQ(CommandFromExec(c.exec), QString::fromUtf8(c.command));
  }
  // A quote that is never closed spoils the whole value: the result is an empty list, not the
  // arguments read so far.
  EXPECT_TRUE(SplitExec("\"unterminated %f").isEmpty());
}

}  // namespace
}  // namespace folion
