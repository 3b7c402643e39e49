#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;

// Files are built here byte by byte, independently of the program's writers.
class TBytes {
 public:
  // Takes a view with its own length, so a std::string with zero bytes inside goes in whole, while
  // a plain literal ends at its first zero byte. Returns the builder itself, which lets a file be
  // written as one chain in the order of its fields.
  TBytes& Raw(std::string_view bytes) {
    data_ += bytes;
    return *this;
  }
  TBytes& Byte(std::uint8_t value) {
    data_ += static_cast<char>(value);
    return *this;
  }
  // Writes four bytes, lowest first, by shifting and not by copying memory, so the result is the
  // same on any host. Int(65536) gives 00 00 01 00, and Int(-1) gives FF FF FF FF because the cast
  // to unsigned keeps the bit pattern.
  TBytes& Int(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) data_ += static_cast<char>((bits >> shift) & 0xFF);
    return *this;
  }
  // A string behind a one-byte length (names in the native format).
  TBytes& Short(std::string_view bytes) {
    // The length must fit a byte: 255 is the longest name this can write, and a longer one would
    // get a length cut to its low eight bits.
    return Byte(static_cast<std::uint8_t>(bytes.size())).Raw(bytes);
  }
  // A string behind a 32-bit length.
  TBytes& Long(std::string_view bytes) {
    return Int(static_cast<std::int32_t>(bytes.size())).Raw(bytes);
  }
  // The reference lives as long as the builder. Callers that chain from a temporary have to copy
  // the string within the same expression, as the constants and table rows here do by storing a
  // std::string.
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
};

// Sixteen bytes: the eight of the magic, the version number and the count of groups. The groups
// must follow in that number, and after them the position as two integers, group and then page.
TBytes NativeHeader(std::int32_t groups) { return TBytes().Raw("QVFF0106").Int(65536).Int(groups); }

// Shows the native layout once in full. A group is its name, an expanded byte, a tag byte, its
// text, selection start and length, and the count of its pages; a page is name, text, selection
// start and length. The last two integers are the position, here group 0 and page 0.
const std::string kDefaultNative = NativeHeader(1)
                                       .Short("Skupina 1")
                                       .Byte(0)
                                       .Byte(0)
                                       .Long("")
                                       .Int(0)
                                       .Int(0)
                                       .Int(1)
                                       .Short("Strana 1")
                                       .Long("")
                                       .Int(0)
                                       .Int(0)
                                       .Int(0)
                                       .Int(0)
                                       .Data();

// The legacy layout is a flat list in which groups and pages are counted together, so one group
// with one page gives 2. An entry is a name and a text, both behind 32-bit lengths, and two
// leading spaces in the name mark a page.
const std::string kDefaultLegacy = TBytes()
                                       .Raw("QVSL0104")
                                       .Int(2)
                                       .Long("Skupina 1")
                                       .Long("")
                                       .Long("  Strana 1")
                                       .Long("")
                                       .Int(0)
                                       .Data();

// The same document as kDefaultNative in the form dump prints: fixed key order, no spaces, one
// line with a line feed at its end. Tests compare it as text, so a change in order or spacing
// fails them.
const std::string kDefaultJson =
    R"({"currentGroup":0,"currentItem":0,"groups":[{"name":"Skupina 1","expanded":false,"tag":0,)"
    R"("text":"","selStart":0,"selLength":0,"pages":[{"name":"Strana 1","text":"","selStart":0,"selLength":0}]}]})"
    "\n";

constexpr std::string_view kPangram = "Příliš žluťoučký kůň úpěl ďábelské ódy";
// The same sentence in Windows-1250, one byte per letter, 38 in all. The literal is split before
// "belsk" and "dy" because a hex escape takes in every hex digit after it: \xE1 followed directly
// by b would be read as one longer escape.
constexpr std::string_view kPangramCp1250 =
    "P\xF8\xEDli\x9A \x9Elu\x9Do"
    "u\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1"
    "belsk\xE9 \xF3"
    "dy";

// The exit code stays -1 when the tool didn't start or didn't end normally. No test expects that
// value, so checks on the code fail too and can't pass by accident.
struct TResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The strings are taken as UTF-8, which is how the Czech patterns and names in these tests are
// written.
QStringList ToArguments(const std::vector<std::string>& args) {
  QStringList list;
  for (const std::string& arg : args) list << QString::fromStdString(arg);
  return list;
}

// Starts the tool, feeds it the whole input, waits for its end and collects what it printed.
// Trouble with the process itself is reported as a test failure here, and the caller still gets a
// result to compare. With standardOutputFile set, the tool's output goes to that file and out
// stays empty.
TResult Run(const QString& workingDirectory, const std::vector<std::string>& args,
            const std::string& input, const QString& standardOutputFile) {
  QProcess process;
  // FOLION_TOOL_PATH has to be defined by the build as a string literal, since QStringLiteral
  // accepts nothing else.
  process.setProgram(QStringLiteral(FOLION_TOOL_PATH));
  process.setWorkingDirectory(workingDirectory);
  process.setArguments(ToArguments(args));
  // The redirection has to be set up before start(), because the child gets its streams when it is
  // created.
  if (!standardOutputFile.isEmpty()) process.setStandardOutputFile(standardOutputFile);
  process.start();
  TResult result;
  // Wine now and then fails a process creation under load ("Internal
  // error"); such a start is tried once more, nothing else is.
  if (!process.waitForStarted() && process.error() == QProcess::FailedToStart) process.start();
  // Waits again because the start may have been repeated just above. If the first start succeeded,
  // the process is already running and this returns true at once.
  if (!process.waitForStarted()) {
    ADD_FAILURE() << "folion-tool did not start: " << process.errorString().toStdString();
    return result;
  }
  // write() only queues the bytes; they go out while waitForFinished runs below. Closing the
  // channel takes effect after the queue is empty, and it gives the tool the end of input that
  // "import -" waits for. It is also done with empty input, so a command reading standard input
  // can't hang.
  process.write(input.data(), static_cast<qint64>(input.size()));
  process.closeWriteChannel();
  // A tool that hangs for a minute and one that crashes both end up here. The exit status is
  // looked at as well because a crashed process has finished too, but its exit code means nothing.
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
    ADD_FAILURE() << "folion-tool did not finish normally";
    // The second wait lets the killed process really end before the QProcess object is destroyed
    // and the test's folder is removed. After a crash nothing is left to kill and both calls do no
    // harm.
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.exitCode = process.exitCode();
  // Windows' console streams end lines with CR LF; the texts are compared
  // as lines.
  result.out = process.readAllStandardOutput().replace("\r\n", "\n").toStdString();
  // Only real CR LF bytes are replaced. Line breaks inside document texts reach this point as the
  // JSON escapes \r\n, four plain characters, so a dump still shows exactly what the file held.
  result.err = process.readAllStandardError().replace("\r\n", "\n").toStdString();
  return result;
}

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Kept versions go to the test's folder, not the user's.
    qputenv("XDG_STATE_HOME", (dir_.path() + QStringLiteral("/state")).toUtf8());
    qputenv("LOCALAPPDATA",
            QDir::toNativeSeparators(dir_.path() + QStringLiteral("/state")).toUtf8());
  }

  // Runs the tool in the test's own folder.
  TResult Run(const std::vector<std::string>& args, const std::string& input = {},
              const QString& standardOutputFile = {}) const {
    // The leading :: is needed: this method hides the function of the same name, and without it
    // the call would look among the class's own overloads.
    return ::Run(dir_.path(), args, input, standardOutputFile);
  }

  // ASSERT_ macros return from the function they stand in and so need one that returns void. A
  // failure ends this helper and is recorded, but the calling test goes on.
  void MakeFolder(const char* name) const {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QString::fromUtf8(name)));
  }

  // Only builds the absolute path; whether a file exists there plays no part, so it also serves
  // for targets and for files that must be absent. The length is passed along because a view need
  // not end in a zero byte.
  std::string PathOf(std::string_view name) const {
    return dir_.filePath(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))
        .toStdString();
  }

  // Replaces what the file held and returns its absolute path, so that a call can stand directly
  // among the arguments of Run. The file is flushed and closed when the function returns, which is
  // before the tool starts. It uses EXPECT_ because ASSERT_ can't be used in a function that
  // returns a value.
  std::string Write(std::string_view name, const std::string& bytes) const {
    const std::string path = PathOf(name);
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
  }

  // path: absolute, or relative to the test's folder.
  std::optional<std::string> Read(const std::string& path) const {
    // QDir::filePath hands an absolute path back unchanged. A relative one is resolved against the
    // folder the tool also runs in, so "out.fld" means the same file to both.
    QFile file(QDir(dir_.path()).filePath(QString::fromStdString(path)));
    // An absent file gives no value, which differs from an empty file. Comparing the result with
    // an expected string then fails, and a test can also ask directly that nothing was written.
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll().toStdString();
  }

  // dump of a file the test expects to load.
  std::string Dump(const std::string& path) const {
    // The exit code is checked here so that a file that doesn't load is reported with the tool's
    // own message, not just as a difference between two long JSON texts.
    const TResult result = Run({"dump", path});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
  }

  // Usage errors print their message followed by this text. Tests fetch it from the tool and
  // append it, so a change in the help wording doesn't have to be repeated in them.
  std::string HelpText() const {
    const TResult result = Run({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    return result.out;
  }

 private:
  // The folder and everything in it, kept versions included, are deleted when the fixture is
  // destroyed after the test.
  QTemporaryDir dir_;
};

// --- new ---------------------------------------------------------------------

TEST_F(ToolTest, NewWritesTheDefaultDocumentInTheFormatOfTheName) {
  // Guards the constants themselves against a slip. Native: 16 bytes of header, 28 of group, 21 of
  // page and 8 of position make 73. Legacy: 12 of header, 17 of group, 18 of page and 4 at the end
  // make 51.
  ASSERT_EQ(kDefaultNative.size(), 73u);
  ASSERT_EQ(kDefaultLegacy.size(), 51u);
  // Only a name whose last extension is exactly .tsd in small letters gives the legacy format.
  // Capitals, a further extension as in x.tsd.bak and a folder called folder.tsd all leave it
  // native, so the test must look at the file name's end and not search the path.
  const struct {
    const char* name;
    const std::string& expected;
  } cases[] = {
      {"x.fld", kDefaultNative},        {"x.tsd", kDefaultLegacy},
      {"x.TSD", kDefaultNative},        {"x.Tsd", kDefaultNative},
      {"x.tsd.bak", kDefaultNative},    {"noextension", kDefaultNative},
      {"folder.tsd/y", kDefaultNative},
  };
  // The tool doesn't create folders, so the one in the last row has to exist before the loop.
  MakeFolder("folder.tsd");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf(c.name);
    const TResult result = Run({"new", path});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Read(path), c.expected);
  }
}

// The old content is 1000 bytes and the new one 73, so a file written over without being cut to
// length would show the leftover bytes.
TEST_F(ToolTest, NewReplacesAnExistingFile) {
  const std::string path = Write("old.fld", std::string(1000, 'z'));
  EXPECT_EQ(Run({"new", path}).exitCode, 0);
  EXPECT_EQ(Read(path), kDefaultNative);
}

// --- dump --------------------------------------------------------------------

TEST_F(ToolTest, DumpPrintsTheDocumentAsJson) {
  // An expanded byte of 2 must read as true, so the byte is not simply compared with 1. Control
  // bytes below 0x20 come out as JSON escapes, while \x81, \x80 and \xFF become the characters
  // U+0081, the euro sign and U+02D9 in UTF-8. The legacy format holds no expanded flag, tag or
  // selection, so these come out as true, 0 and 0, and its position names a group with no page.
  const struct {
    const char* name;
    const char* fileName;
    std::string bytes;
    std::string json;
  } cases[] = {
      {"default native document", "a.fld", kDefaultNative, kDefaultJson},
      {"default legacy document: groups expanded, the group selected", "a.tsd", kDefaultLegacy,
       R"({"currentGroup":0,"currentItem":-1,"groups":[{"name":"Skupina 1","expanded":true,"tag":0,)"
       R"("text":"","selStart":0,"selLength":0,"pages":[{"name":"Strana 1","text":"","selStart":0,"selLength":0}]}]})"
       "\n"},
      {"Windows-1250 text in UTF-8, escapes, extreme numbers", "b.fld",
       NativeHeader(2)
           .Short(kPangramCp1250)
           .Byte(2)
           .Byte(7)
           .Long("line\r\nTab\there \"quoted\" back\\slash \x01\x1F end")
           .Int(5)
           .Int(-3)
           .Int(1)
           .Short("Strana \x81\x80")
           .Long("\xFF\x7F")
           .Int(2147483647)
           .Int(-2147483647 - 1)
           .Short("")
           .Byte(0)
           .Byte(255)
           .Long("")
           .Int(0)
           .Int(0)
           .Int(0)
           .Int(0)
           .Int(0)
           .Data(),
       R"({"currentGroup":0,"currentItem":0,"groups":[{"name":")" + std::string(kPangram) +
           R"(","expanded":true,"tag":7,)"
           R"("text":"line\r\nTab\there \"quoted\" back\\slash \u0001\u001f end","selStart":5,"selLength":-3,)"
           R"("pages":[{"name":"Strana )"
           "\u0081\u20AC"
           R"(","text":")"
           "\u02D9\x7F"
           R"(","selStart":2147483647,"selLength":-2147483648}]},)"
           R"({"name":"","expanded":false,"tag":255,"text":"","selStart":0,"selLength":0,"pages":[]}]})"
           "\n"},
      {"no groups", "c.fld", NativeHeader(0).Int(-1).Int(-1).Data(),
       R"({"currentGroup":-1,"currentItem":-1,"groups":[]})"
       "\n"},
      {"legacy: pages before the first group dropped, control bytes cut from page names", "d.tsd",
       TBytes()
           .Raw("QVFF0104")
           .Int(4)
           .Long("  orphan")
           .Long("lost")
           .Long("Skupina")
           .Long("gt")
           .Long(" \tPage")
           .Long("pt")
           .Long("Druh\xE1")
           .Long("")
           .Int(0)
           .Data(),
       R"({"currentGroup":0,"currentItem":-1,"groups":[)"
       R"({"name":"Skupina","expanded":true,"tag":0,"text":"gt","selStart":0,"selLength":0,)"
       R"("pages":[{"name":"Page","text":"pt","selStart":0,"selLength":0}]},)"
       R"({"name":"Druhá","expanded":true,"tag":0,"text":"","selStart":0,"selLength":0,"pages":[]}]})"
       "\n"},
  };
  // Error output must be empty as well: a document that loads gives no warning, even when leading
  // orphan pages were dropped from it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TResult result = Run({"dump", Write(c.fileName, c.bytes)});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, c.json);
    EXPECT_EQ(result.err, "");
  }
}

// --- convert -----------------------------------------------------------------

TEST_F(ToolTest, ConvertRewritesInTheFormatOfTheTargetName) {
  // The fields carry values that differ from the defaults, such as tag 3, selections 1, 2 and 4,
  // and position 0, 1. A field lost or swapped on the way to another native file therefore shows.
  const std::string native = NativeHeader(2)
                                 .Short(kPangramCp1250)
                                 .Byte(1)
                                 .Byte(3)
                                 .Long("g\r\ntext")
                                 .Int(1)
                                 .Int(2)
                                 .Int(2)
                                 .Short("Strana 1")
                                 .Long("p1")
                                 .Int(0)
                                 .Int(0)
                                 .Short("Strana 2")
                                 .Long("")
                                 .Int(4)
                                 .Int(0)
                                 .Short("Druh\xE1")
                                 .Byte(0)
                                 .Byte(0)
                                 .Long("")
                                 .Int(0)
                                 .Int(0)
                                 .Int(0)
                                 .Int(0)
                                 .Int(1)
                                 .Data();
  // Two groups and two pages make a count of 4. The expanded bytes, tags and selections have no
  // place here, and of the position 0, 1 just the group index 0 is left as the last integer.
  const std::string legacy = TBytes()
                                 .Raw("QVSL0104")
                                 .Int(4)
                                 .Long(kPangramCp1250)
                                 .Long("g\r\ntext")
                                 .Long("  Strana 1")
                                 .Long("p1")
                                 .Long("  Strana 2")
                                 .Long("")
                                 .Long("Druh\xE1")
                                 .Long("")
                                 .Int(0)
                                 .Data();
  // What the legacy file holds read back natively: the rest takes fixed values.
  const std::string fromLegacy = NativeHeader(2)
                                     .Short(kPangramCp1250)
                                     .Byte(1)
                                     .Byte(0)
                                     .Long("g\r\ntext")
                                     .Int(0)
                                     .Int(0)
                                     .Int(2)
                                     .Short("Strana 1")
                                     .Long("p1")
                                     .Int(0)
                                     .Int(0)
                                     .Short("Strana 2")
                                     .Long("")
                                     .Int(0)
                                     .Int(0)
                                     .Short("Druh\xE1")
                                     .Byte(1)
                                     .Byte(0)
                                     .Long("")
                                     .Int(0)
                                     .Int(0)
                                     .Int(0)
                                     .Int(0)
                                     .Int(-1)
                                     .Data();
  // Reading back from legacy opens both groups, sets tag and selections to 0 and puts the position
  // at 0, -1, so a trip through legacy loses data. The row with the older magic swaps the first
  // eight bytes alone and must give the same result. The in-place row would fail if the source
  // were overwritten before it had been read completely.
  const struct {
    const char* name;
    const char* source;
    std::string bytes;
    const char* target;
    std::string expected;
  } cases[] = {
      {"native to legacy", "a.fld", native, "a.tsd", legacy},
      {"legacy to native", "b.tsd", legacy, "b.fld", fromLegacy},
      {"older legacy magic", "c.tsd", "QVFF0104" + legacy.substr(8), "c.fld", fromLegacy},
      {"native to native under another name", "d.fld", native, "d.notes", native},
      {"in place", "e.fld", native, "e.fld", native},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = Write(c.source, c.bytes);
    const std::string target = PathOf(c.target);
    const TResult result = Run({"convert", source, target});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Read(target), c.expected);
  }
}

// --- import ------------------------------------------------------------------

TEST_F(ToolTest, ImportWritesWindows1250BytesInTheFormatOfTheName) {
  const std::string json = R"({"currentGroup":0,"currentItem":-1,"groups":[{"name":")" +
                           std::string(kPangram) +
                           R"(","expanded":true,"tag":5,"text":"a\nb","selStart":1,"selLength":2,)"
                           R"("pages":[{"name":"Ω","text":"x","selStart":3,"selLength":4}]}]})";
  const struct {
    const char* name;
    std::string expected;
  } cases[] = {
      {"i.fld", NativeHeader(1)
                    .Short(kPangramCp1250)
                    .Byte(1)
                    .Byte(5)
                    .Long("a\r\nb")
                    .Int(1)
                    .Int(2)
                    .Int(1)
                    .Short("?")
                    .Long("x")
                    .Int(3)
                    .Int(4)
                    .Int(0)
                    .Int(-1)
                    .Data()},
      {"i.tsd", TBytes()
                    .Raw("QVSL0104")
                    .Int(2)
                    .Long(kPangramCp1250)
                    .Long("a\r\nb")
                    .Long("  ?")
                    .Long("x")
                    .Int(0)
                    .Data()},
  };
  const std::string source = Write("i.json", json);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = PathOf(c.name);
    const TResult result = Run({"import", source, target});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    // Ω has no byte: the page's name says so.
    EXPECT_EQ(result.err,
              "Varování: \"groups[0].pages[0].name\": znaky, které dokument nemůže "
              "obsahovat, jsou uloženy jako \"?\" (1 znak): Ω (U+03A9).\n");
    EXPECT_EQ(Read(target), c.expected);
  }
}

// What a document holds of the JSON's strings, and what the tool says of the rest.
TEST_F(ToolTest, ImportStoresWhatItCanAndNamesWhatItCannot) {
  const std::string warning = "Varování: \"groups[0].";
  const std::string lost = "\": znaky, které dokument nemůže obsahovat, jsou uloženy jako \"?\" (";
  const struct {
    const char* name;
    std::string json;    // the string of groups[0].pages[0].text
    std::string stored;  // the text dump shows
    std::string err;
  } cases[] = {
      {"decomposed letters", R"(c\u030caj a\u0301 U\u030A)", "čaj á Ů", ""},
      {"comma below, typographic space, minus", "Ștefan\u2009\u22125", "Ştefan -5", ""},
      {"full-width letters", "ＡＢ", "AB", ""},
      {"Latin outside the page", "José Ñandú", "José ?andú",
       warning + "pages[0].text" + lost + "1 znak): Ñ (U+00D1).\n"},
      {"emoji and Cyrillic", "smajlík 😀 Привет", "smajlík ? ??????",
       warning + "pages[0].text" + lost +
           "7 znaků): 😀 (U+1F600), П (U+041F), р (U+0440), и (U+0438), в (U+0432).\n"},
      {"a lone surrogate escape", R"(a\ud800b)", "a?b",
       warning + "pages[0].text" + lost + "1 znak): U+D800.\n"},
      {"CJK", "日本", "??",
       warning + "pages[0].text" + lost + "2 znaky): 日 (U+65E5), 本 (U+672C).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string json = R"({"groups":[{"pages":[{"text":")" + c.json + R"("}]}]})";
    const std::string target = PathOf("t.fld");
    const TResult result = Run({"import", "-", target}, json);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_NE(Dump(target).find(R"("text":")" + c.stored + "\""), std::string::npos)
        << Dump(target);
  }
}

TEST_F(ToolTest, ImportNamesEveryFieldThatLostCharactersAndSumsUpTheRest) {
  // A group name, a group text, then twelve page names.
  std::string json = R"({"groups":[{"name":"Ж","text":"€ ok","pages":[)";
  for (int i = 0; i < 12; ++i)
    json += std::string(i ? "," : "") + R"({"name":")" + (i % 2 ? "😀" : "Ж") + R"("})";
  json += "]}]}";
  const TResult result = Run({"import", "-", PathOf("t.fld")}, json);
  EXPECT_EQ(result.exitCode, 0);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = result.err.find('\n', at)) != std::string::npos;
       at = end + 1)
    lines.push_back(result.err.substr(at, end - at));
  ASSERT_EQ(lines.size(), 11u) << result.err;
  EXPECT_EQ(lines[0].rfind("Varování: \"groups[0].name\": ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("Varování: \"groups[0].pages[0].name\": ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[9].rfind("Varování: \"groups[0].pages[8].name\": ", 0), 0u) << lines[9];
  EXPECT_EQ(lines[10], "Varování: další pole, celkem 3 (3 znaky): 😀 (U+1F600), Ж (U+0416).");
}

TEST_F(ToolTest, StrictImportFailsOnCharactersItCannotStoreAndWritesNothing) {
  const std::string target = PathOf("kept.fld");
  const std::string bad = R"({"groups":[{"name":"Ω","pages":[{"text":"a😀"}]}]})";
  const std::string file = Write("bad.json", bad);
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing);
    QFile::remove(QString::fromStdString(target));
    if (existing) Write("kept.fld", "previous content");
    const TResult result = Run({"import", "--strict", file, target});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "\"groups[0].name\": znaky, které dokument nemůže obsahovat (1 znak): Ω (U+03A9).\n"
              "\"groups[0].pages[0].text\": znaky, které dokument nemůže obsahovat (1 znak): 😀 "
              "(U+1F600).\n"
              "Soubor \"" +
                  file +
                  "\" obsahuje znaky, které dokument nemůže obsahovat; s přepínačem "
                  "--strict se nic neuloží.\n");
    EXPECT_EQ(Read(target),
              existing ? std::optional<std::string>("previous content") : std::nullopt);
  }
  // What the code page holds, composed or in its nearest form, passes.
  const TResult fine =
      Run({"import", "--strict", "-", target}, R"({"groups":[{"name":"c\u030caj \u0219"}]})");
  EXPECT_EQ(fine.exitCode, 0) << fine.err;
  EXPECT_EQ(fine.err, "");
  EXPECT_NE(Dump(target).find(R"("name":"čaj ş")"), std::string::npos);
}

// The input is the text dump prints for the default document, and the result must be the default
// file byte for byte.
TEST_F(ToolTest, ImportReadsStandardInputForDash) {
  const std::string target = PathOf("stdin.fld");
  const TResult result = Run({"import", "-", target}, kDefaultJson);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Read(target), kDefaultNative);
}

// Each row is imported and dumped again.
TEST_F(ToolTest, ImportFillsInWhatTheJsonLeavesOut) {
  const std::string emptyPage = R"({"name":"","text":"","selStart":0,"selLength":0})";
  const std::string groupWithPage =
      R"({"name":"","expanded":false,"tag":0,"text":"","selStart":0,"selLength":0,"pages":[)" +
      emptyPage + "]}";
  const auto dumpOf = [](int group, int item, const std::string& groups) {
    return R"({"currentGroup":)" + std::to_string(group) + R"(,"currentItem":)" +
           std::to_string(item) + R"(,"groups":[)" + groups + "]}\n";
  };
  const std::string czech =
      dumpOf(0, 1,
             R"({"name":")" + std::string(kPangram) +
                 R"(","expanded":true,"tag":200,)"
                 R"("text":"ěščřžýáíé\r\nĚŠČŘŽÝÁÍÉ","selStart":-7,"selLength":9,"pages":[)" +
                 emptyPage + R"(,{"name":"ůú","text":"“„”–—…€","selStart":1,"selLength":2}]})");
  const struct {
    const char* name;
    std::string json;
    std::string dump;
    bool warns = false;  // of characters it could not store
  } cases[] = {
      {"a dumped document comes back as it was", kDefaultJson, kDefaultJson},
      {"Czech text and every field", czech, czech},
      {"characters the code page lacks become ?",
       R"({"groups":[{"name":"Ωmega","text":"a😀b\u4e2d\ud800c","pages":[{"name":"ÀÅ"}]}]})",
       dumpOf(
           0, 0,
           R"({"name":"?mega","expanded":false,"tag":0,"text":"a?b??c","selStart":0,"selLength":0,)"
           R"("pages":[{"name":"??","text":"","selStart":0,"selLength":0}]})"),
       true},
      {"empty object: no groups, nothing selected", "{}", dumpOf(-1, -1, "")},
      {"empty group and page", R"({"groups":[{"pages":[{}]}]})", dumpOf(0, 0, groupWithPage)},
      {"unknown keys at every level",
       R"({"version":3,"extra":{"groups":[1]},"groups":[{"colour":"red",)"
       R"("pages":[{"pages":[],"expanded":"x"}],"items":null}],"x":[]})",
       dumpOf(0, 0, groupWithPage)},
      {"every escape JSON has",
       R"({"groups":[{"name":"\"\\\/\u00e1\u010D","text":"a\tb\nc\rd\be\ff"}]})",
       dumpOf(
           0, -1,
           R"({"name":"\"\\/áč","expanded":false,"tag":0,"text":"a\tb\r\nc\r\nd\be\ff","selStart":0,)"
           R"("selLength":0,"pages":[]})")},
      {"a leading byte order mark", "\xEF\xBB\xBF{}", dumpOf(-1, -1, "")},
      {"fields in any order, the position last",
       R"({"groups":[{"pages":[{"selLength":2,"name":"b"}],"tag":3,"name":"a"}],)"
       R"("currentItem":0,"currentGroup":0})",
       dumpOf(0, 0,
              R"({"name":"a","expanded":false,"tag":3,"text":"","selStart":0,"selLength":0,)"
              R"("pages":[{"name":"b","text":"","selStart":0,"selLength":2}]})")},
      {"whole numbers written as decimals",
       R"({"groups":[{"tag":4.0,"selStart":-0,"selLength":1e2}]})",
       dumpOf(
           0, -1,
           R"({"name":"","expanded":false,"tag":4,"text":"","selStart":0,"selLength":100,"pages":[]})")},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = PathOf("import" + std::to_string(row++) + ".fld");
    const TResult result = Run({"import", "-", target}, c.json);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(!result.err.empty(), c.warns) << result.err;
    EXPECT_EQ(Dump(target), c.dump);
  }
}

// The position is checked where the file stores it, its last eight bytes.
TEST_F(ToolTest, ImportStoresAPositionThatFitsTheOutline) {
  // A group not given means the first one, and a page not given means the first page of that
  // group, or -1 if it has none. A group out of range falls back to the first group and drops the
  // page too: group 1, page 0 in a one-group outline gives 0, -1 although page 0 exists there.
  // Group -1 selects nothing and makes the page -1 as well.
  const struct {
    const char* name;
    const char* json;
    std::int32_t group;
    std::int32_t item;
  } cases[] = {
      {"none given, no groups: nothing", "{}", -1, -1},
      {"none given, group without pages: the group", R"({"groups":[{}]})", 0, -1},
      {"none given, first group with a page: the page", R"({"groups":[{"pages":[{}]},{}]})", 0, 0},
      {"none given, only a later group has pages: the first group",
       R"({"groups":[{},{"pages":[{}]}]})", 0, -1},
      {"only the group given: its first page", R"({"groups":[{},{"pages":[{}]}],"currentGroup":1})",
       1, 0},
      {"only the group given, it has no pages: the group",
       R"({"groups":[{"pages":[{}]},{}],"currentGroup":1})", 1, -1},
      {"only the page given: in the first group",
       R"({"groups":[{"pages":[{},{}]}],"currentItem":1})", 0, 1},
      {"both given", R"({"groups":[{},{"pages":[{},{}]}],"currentGroup":1,"currentItem":1})", 1, 1},
      {"the group itself chosen",
       R"({"groups":[{"pages":[{}]}],"currentGroup":0,"currentItem":-1})", 0, -1},
      {"nothing chosen", R"({"groups":[{"pages":[{}]}],"currentGroup":-1,"currentItem":0})", -1,
       -1},
      {"group beyond the outline: the first group",
       R"({"groups":[{"pages":[{}]}],"currentGroup":1,"currentItem":0})", 0, -1},
      {"negative group: the first group",
       R"({"groups":[{"pages":[{}]}],"currentGroup":-2,"currentItem":0})", 0, -1},
      {"page beyond the group: the group",
       R"({"groups":[{"pages":[{}]}],"currentGroup":0,"currentItem":1})", 0, -1},
      {"page below -1: the group",
       R"({"groups":[{"pages":[{}]}],"currentGroup":0,"currentItem":-2})", 0, -1},
      {"position without groups: nothing", R"({"currentGroup":0,"currentItem":0})", -1, -1},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = PathOf("position" + std::to_string(row++) + ".fld");
    const TResult result = Run({"import", "-", target}, c.json);
    // Stops at the first bad row, because without a written file the bytes below can't be looked
    // at.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::optional<std::string> bytes = Read(target);
    // The size has to be known before 8 is subtracted from it: with fewer than 8 bytes the
    // unsigned result would wrap round and substr would throw. The shortest file expected here has
    // no groups and 24 bytes, 16 of header and 8 of position.
    ASSERT_TRUE(bytes.has_value() && bytes->size() >= 20);
    EXPECT_EQ(bytes->substr(bytes->size() - 8), TBytes().Int(c.group).Int(c.item).Data());
  }
}

TEST_F(ToolTest, ImportEndsEveryLineOfATextWithCrLf) {
  // Breaks are recognised from left to right: CR with LF right after it is one, any other CR or LF
  // is one by itself. So CR CR LF is a lone CR and then a CR LF, two breaks, and LF CR is two as
  // well.
  const struct {
    const char* name;
    const char* text;      // JSON string literal given
    const char* expected;  // JSON string literal dumped
  } cases[] = {
      {"lone LF", R"("a\nb")", R"("a\r\nb")"},
      {"lone CR", R"("a\rb")", R"("a\r\nb")"},
      {"CR LF stays one", R"("a\r\nb")", R"("a\r\nb")"},
      {"LF CR is two breaks", R"("a\n\rb")", R"("a\r\n\r\nb")"},
      {"CR CR LF is two breaks", R"("\r\r\n")", R"("\r\n\r\n")"},
      {"breaks at both ends", R"("\nx\r")", R"("\r\nx\r\n")"},
      {"empty lines", R"("\n\n")", R"("\r\n\r\n")"},
      {"no break", R"("a\tb")", R"("a\tb")"},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same text goes into the group and into its page, so both are converted by the same rule.
    // The two names hold an LF and a CR to show that names are left out of it. The text column
    // brings its own quotes and is pasted in as it stands.
    const std::string json = std::string(R"({"groups":[{"name":"g\nh","text":)") + c.text +
                             R"(,"pages":[{"name":"p\rq","text":)" + c.text + "}]}]}";
    const std::string target = PathOf("breaks" + std::to_string(row++) + ".fld");
    ASSERT_EQ(Run({"import", "-", target}, json).exitCode, 0);
    // Names are not texts: their bytes stay as given.
    EXPECT_EQ(Dump(target),
              std::string(
                  R"({"currentGroup":0,"currentItem":0,"groups":[{"name":"g\nh","expanded":false,)"
                  R"("tag":0,"text":)") +
                  c.expected + R"(,"selStart":0,"selLength":0,"pages":[{"name":"p\rq","text":)" +
                  c.expected +
                  R"(,"selStart":0,"selLength":0}]}]})"
                  "\n");
  }
}

// dump and import are each other's inverse for any bytes a file holds, as
// long as its texts keep their line breaks as CR LF.
// A large file is dumped as it is read: a text longer than the read buffer,
// the stored position fitted to the outline as a load fits it, bytes after
// the document ignored; a file cut short prints nothing but its error.
TEST_F(ToolTest, DumpOfALargeFileIsWhatItsLoadGives) {
  const std::string text(700'000, 'a');
  const std::string document = NativeHeader(2)
                                   .Short("A")
                                   .Byte(1)
                                   .Byte(2)
                                   .Long("")
                                   .Int(0)
                                   .Int(0)
                                   .Int(1)
                                   .Short("P")
                                   .Long(text)
                                   .Int(1)
                                   .Int(2)
                                   .Short("B")
                                   .Byte(0)
                                   .Byte(0)
                                   .Long("x")
                                   .Int(0)
                                   .Int(0)
                                   .Int(0)
                                   .Int(1)  // group 1 ...
                                   .Int(7)  // ... has no page 7: the group itself
                                   .Data();
  const std::string expected =
      "{\"currentGroup\":1,\"currentItem\":-1,\"groups\":["
      "{\"name\":\"A\",\"expanded\":true,\"tag\":2,\"text\":\"\",\"selStart\":0,\"selLength\":0,"
      "\"pages\":[{\"name\":\"P\",\"text\":\"" +
      text +
      "\",\"selStart\":1,\"selLength\":2}]},"
      "{\"name\":\"B\",\"expanded\":false,\"tag\":0,\"text\":\"x\",\"selStart\":0,"
      "\"selLength\":0,\"pages\":[]}]}\n";
  EXPECT_EQ(Dump(Write("large.fld", document)), expected);
  EXPECT_EQ(Dump(Write("trailing.fld", document + "trailing")), expected);
  const TResult cut = Run({"dump", Write("cut.fld", document.substr(0, document.size() - 3))});
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_EQ(cut.out, "");
  EXPECT_EQ(cut.err, "Read beyond end of file\n");
}

// dump and import are each other's inverse for any bytes a file holds, as
// long as its texts keep their line breaks as CR LF.
TEST_F(ToolTest, DumpThenImportGivesTheSameFileBack) {
  // Holds the bytes 0 to 254, which is 255 of them and the most a one-byte length can state. Byte
  // 255 is therefore tested by the page named "\xFF". CR and LF may stand alone here because
  // import doesn't convert names.
  std::string name;
  for (int b = 0; b < 255; ++b) name += static_cast<char>(b);
  std::string text;
  // Lone CR and LF would be turned into CR LF by the import and break the comparison, so they are
  // left out here and the proper pairs are added below.
  for (int b = 0; b < 256; ++b)
    if (b != '\r' && b != '\n') text += static_cast<char>(b);
  // The right side is built from the old text before anything is appended. The 254 bytes thus
  // appear twice, each time followed by CR LF, 512 bytes in all.
  text += "\r\n" + text + "\r\n";
  const std::string original = NativeHeader(2)
                                   .Short(name)
                                   .Byte(1)
                                   .Byte(9)
                                   .Long(text)
                                   .Int(3)
                                   .Int(-4)
                                   .Int(2)
                                   .Short("\xFF")
                                   .Long(text)
                                   .Int(2147483647)
                                   .Int(0)
                                   .Short(kPangramCp1250)
                                   .Long(kPangramCp1250)
                                   .Int(0)
                                   .Int(38)
                                   .Short("")
                                   .Byte(0)
                                   .Byte(0)
                                   .Long("")
                                   .Int(0)
                                   .Int(0)
                                   .Int(0)
                                   .Int(0)
                                   .Int(1)
                                   .Data();
  // The dump goes on to the import through standard input unchanged, so any character that the
  // JSON form could not carry would show as a difference in the last line.
  const std::string json = Dump(Write("all.fld", original));
  const std::string target = PathOf("back.fld");
  const TResult result = Run({"import", "-", target}, json);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Read(target), original);
}

// --- find --------------------------------------------------------------------

// Two groups; "červen" in names and in texts with every kind of line break.
const std::string kFindNative = NativeHeader(2)
                                    .Short(
                                        "\xC8"
                                        "erven\xE9")
                                    .Byte(0)
                                    .Byte(0)
                                    .Long(
                                        "nic\r\n\xE8"
                                        "erven\xE1 a \xC8"
                                        "ERVEN\xC1")
                                    .Int(0)
                                    .Int(0)
                                    .Int(2)
                                    .Short("Strana")
                                    .Long("a\rb\nc\r\nd cerveny")
                                    .Int(0)
                                    .Int(0)
                                    .Short("Cervena")
                                    .Long("")
                                    .Int(0)
                                    .Int(0)
                                    .Short("Modr\xE9")
                                    .Byte(0)
                                    .Byte(0)
                                    .Long("")
                                    .Int(0)
                                    .Int(0)
                                    .Int(1)
                                    .Short("Jin\xE1")
                                    .Long(
                                        "\xE8"
                                        "erven\xE1")
                                    .Int(0)
                                    .Int(0)
                                    .Int(0)
                                    .Int(0)
                                    .Data();

TEST_F(ToolTest, FindPrintsEveryHitWithItsPlaceAndLine) {
  const std::string path = Write("a.fld", kFindNative);
  const struct {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string out;
  } cases[] = {
      {"case and diacritics ignored",
       {"find", path, "cerven"},
       0,
       "Červené:0:Červené\n"
       "Červené:2:červená a ČERVENÁ\n"
       "Červené:2:červená a ČERVENÁ\n"
       "Červené/Strana:4:d cerveny\n"
       "Červené/Cervena:0:Cervena\n"
       "Modré/Jiná:1:červená\n"},
      {"case matched",
       {"find", "--case", path, "cerven"},
       0,
       "Červené:2:červená a ČERVENÁ\n"
       "Červené/Strana:4:d cerveny\n"
       "Modré/Jiná:1:červená\n"},
      {"diacritics matched",
       {"find", path, "červen", "--diacritics"},
       0,
       "Červené:0:Červené\n"
       "Červené:2:červená a ČERVENÁ\n"
       "Červené:2:červená a ČERVENÁ\n"
       "Modré/Jiná:1:červená\n"},
      {"both matched",
       {"find", "--case", "--diacritics", path, "Červen"},
       0,
       "Červené:0:Červené\n"},
      {"every line break ends a line", {"find", path, "b"}, 0, "Červené/Strana:2:b\n"},
      {"nothing found", {"find", path, "zelen"}, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
}

// The pattern is typed text: composed, in its nearest forms, and with
// diacritics ignored a letter from outside the code page is its bare letter.
TEST_F(ToolTest, FindTakesThePatternAsTheDocumentWouldHoldIt) {
  const std::string path =
      Write("p.fld", NativeHeader(1)
                         .Short("\xAA"
                                "tefan")  // Ştefan, with the code page's cedilla
                         .Byte(0)
                         .Byte(0)
                         .Long("senor Lopez\r\n\xE8"
                               "aj\r\nStrasse\r\nStra\xDF"
                               "e")
                         .Int(0)
                         .Int(0)
                         .Int(0)
                         .Int(0)
                         .Int(-1)
                         .Data());
  const struct {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    std::string err;
  } cases[] = {
      {"comma below", {"find", path, "Ștefan"}, 0, "Ştefan:0:Ştefan\n", ""},
      {"comma below, diacritics matched",
       {"find", "--diacritics", "--case", path, "Ștefan"},
       0,
       "Ştefan:0:Ştefan\n",
       ""},
      {"tilde", {"find", path, "señor"}, 0, "Ştefan:1:senor Lopez\n", ""},
      {"decomposed caron", {"find", "--diacritics", path, "c\u030Caj"}, 0, "Ştefan:2:čaj\n", ""},
      {"capital sharp s", {"find", path, "STRAẞE"}, 0, "Ştefan:3:Strasse\n", ""},
      {"capital sharp s, diacritics matched",
       {"find", "--diacritics", path, "STRAẞE"},
       0,
       "Ştefan:4:Straße\n",
       ""},
      {"tilde, diacritics matched",
       {"find", "--diacritics", path, "señor"},
       1,
       "",
       "Vzor obsahuje znaky, které dokument nemůže obsahovat: ñ (U+00F1).\n"},
      {"a character no document can hold",
       {"find", path, "červen日"},
       1,
       "",
       "Vzor obsahuje znaky, které dokument nemůže obsahovat: 日 (U+65E5).\n"},
      {"emoji",
       {"find", path, "😀"},
       1,
       "",
       "Vzor obsahuje znaky, které dokument nemůže obsahovat: 😀 (U+1F600).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

#ifndef _WIN32
// Windows hands a program its arguments as UTF-16, always valid; elsewhere
// they are bytes, which a shell passes on as they are.
TEST_F(ToolTest, FindRejectsAPatternThatIsNotUtf8) {
  const std::string path = Write("a.fld", kDefaultNative);
  for (const char* bytes : {"\\303", "caf\\351", "\\355\\240\\200"}) {
    SCOPED_TRACE(bytes);
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("exec \"$0\" find \"$1\" \"$(printf '%1')\"")
                     .arg(QString::fromLatin1(bytes)),
                 QStringLiteral(FOLION_TOOL_PATH), QString::fromStdString(path)});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 2);
    EXPECT_EQ(shell.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(shell.readAllStandardError().toStdString(), "Vzor není platný text v UTF-8.\n");
  }
}
#endif

// Unlike the other commands, and like grep, trouble is 2: 1 means "not found".
TEST_F(ToolTest, FindReportsUsageAndFailuresWithTwo) {
  const std::string help = HelpText();
  const std::string path = Write("a.fld", kFindNative);
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"no pattern", {"find", path}, "Chybný počet argumentů příkazu \"find\".\n" + help},
      {"empty pattern", {"find", path, ""}, "Prázdný vzor.\n" + help},
      {"an option of find elsewhere",
       {"dump", "--case", path},
       "Přepínače --case a --diacritics patří jen k příkazu \"find\".\n" + help},
      {"strict elsewhere",
       {"find", "--strict", path, "x"},
       "Přepínač --strict patří jen k příkazu \"import\".\n" + help},
      {"no such file", {"find", PathOf("missing.fld"), "x"}, "File not found\n"},
      {"not a document",
       {"find", Write("b.fld", "QVFF9999"), "x"},
       "Soubor \"" + PathOf("b.fld") + "\" má chybný formát nebo je poškozen.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
  }
}

// --- usage -------------------------------------------------------------------

TEST_F(ToolTest, HelpPrintsUsageAndSucceeds) {
  const std::vector<std::string> cases[] = {{"--help"}, {"-h"}, {"frob", "-h", "x"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front());
    const TResult result = Run(args);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.rfind("Použití: folion-tool ", 0), 0u) << result.out;
    for (const char* command : {"new VÝSTUP", "convert VSTUP VÝSTUP", "dump VSTUP",
                                "import JSON VÝSTUP", "find VSTUP VZOR"})
      EXPECT_NE(result.out.find(command), std::string::npos) << command;
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(ToolTest, UsageErrorsExitWithTwo) {
  const std::string help = HelpText();
  // Passed as a file name in many rows and looked for after each one, to prove that arguments are
  // checked before anything is written.
  const std::string out = PathOf("never.fld");
  // Commands are matched with their exact case, so "NEW" is as unknown as "frob". An unknown
  // option is reported whether it stands before or after the command.
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"no command", {}, "Chybí příkaz."},
      {"unknown command", {"frob", out}, "Neznámý příkaz \"frob\"."},
      {"command in capitals", {"NEW", out}, "Neznámý příkaz \"NEW\"."},
      {"new without a file", {"new"}, "Chybný počet argumentů příkazu \"new\"."},
      {"new with two files", {"new", out, out}, "Chybný počet argumentů příkazu \"new\"."},
      {"convert with one file", {"convert", out}, "Chybný počet argumentů příkazu \"convert\"."},
      {"convert with three files",
       {"convert", out, out, out},
       "Chybný počet argumentů příkazu \"convert\"."},
      {"dump without a file", {"dump"}, "Chybný počet argumentů příkazu \"dump\"."},
      {"import with one file", {"import", "-"}, "Chybný počet argumentů příkazu \"import\"."},
      {"unknown long option", {"new", "--force", out}, "Neznámý přepínač \"--force\"."},
      {"unknown short option", {"-x", "new", out}, "Neznámý přepínač \"-x\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    // The s suffix makes the line feed a std::string, which the plain char pointer on the left can
    // then be joined to.
    EXPECT_EQ(result.err, c.message + "\n"s + help);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out)));
  }
}

TEST_F(ToolTest, DoubleDashEndsTheOptions) {
  // The name is given relative to the working folder on purpose: an absolute path would not begin
  // with a dash and could not be mistaken for an option.
  const TResult result = Run({"new", "--", "-h.fld"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(Read("-h.fld"), kDefaultNative);
}

// --- failures ----------------------------------------------------------------

TEST_F(ToolTest, FailuresPrintTheProgramsMessageAndExitWithOne) {
  // Forty bytes are the header, 16, and the group up to its selection, 10 + 2 + 4 + 8. The file
  // ends where the count of pages should follow.
  const std::string truncatedNative = kDefaultNative.substr(0, 40);
  // The name decides the reader and the magic must then agree, so legacy bytes in a .fld file are
  // rejected, not detected. A negative length is a format error, while a length of 2147483647 with
  // three bytes behind it is reported as reading past the end, the same as a plain truncation.
  const struct {
    const char* name;
    const char* command;
    const char* fileName;
    // An empty string is different from no value: it creates a file of zero bytes, which fails
    // with its own message.
    std::optional<std::string> bytes;  // none: the file does not exist
    std::string message;               // %s stands for the file's path
  } cases[] = {
      {"native: wrong magic", "dump", "bad.fld", "QVFF0105" + kDefaultNative.substr(8),
       "Soubor \"%s\" má chybný formát nebo je poškozen."},
      {"native: legacy magic", "dump", "legacy.fld", kDefaultLegacy,
       "Soubor \"%s\" má chybný formát nebo je poškozen."},
      {"native: wrong version", "dump", "version.fld",
       TBytes().Raw("QVFF0106").Int(1).Int(0).Int(-1).Int(-1).Data(),
       "Soubor \"%s\" má chybné číslo verze."},
      {"native: truncated", "dump", "short.fld", truncatedNative, "Read beyond end of file"},
      {"native: empty", "dump", "empty.fld", "", "Read beyond end of file"},
      {"native: shorter than the magic", "convert", "tiny.fld", "QVFF", "Read beyond end of file"},
      {"native: negative text length", "dump", "negative.fld",
       NativeHeader(1).Short("g").Byte(0).Byte(0).Int(-5).Data(),
       "Soubor \"%s\" má chybný formát nebo je poškozen."},
      {"native: huge text length in a short file", "dump", "huge.fld",
       NativeHeader(1).Short("g").Byte(0).Byte(0).Int(2147483647).Raw("abc").Data(),
       "Read beyond end of file"},
      {"legacy: native magic", "dump", "native.tsd", kDefaultNative,
       "Soubor \"%s\" má chybný formát nebo je poškozen."},
      {"legacy: more entries than held", "convert", "count.tsd",
       TBytes().Raw("QVSL0104").Int(3).Long("g").Long("").Data(), "Read beyond end of file"},
      {"legacy: empty", "dump", "empty.tsd", "", "Read beyond end of file"},
      {"missing file", "dump", "missing.fld", std::nullopt, "File not found"},
      {"missing file to convert", "convert", "missing.tsd", std::nullopt, "File not found"},
  };
  // Used by the convert rows alone, but its absence is checked after each row: a source that can't
  // be read must not leave even an empty target.
  const std::string target = PathOf("target.fld");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.bytes ? Write(c.fileName, *c.bytes) : PathOf(c.fileName);
    std::vector<std::string> args = {c.command, path};
    if (std::string_view(c.command) == "convert") args.push_back(target);
    const TResult result = Run(args);
    std::string expected = c.message;
    // Puts the file's path in place of %s, two characters. Messages without it name no file and
    // stay as they are.
    if (const auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, path);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, expected + "\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target)));
  }
}

TEST_F(ToolTest, ADeviceAFifoOrAFolderIsRefusedAsInput) {
#if defined(_WIN32)
  GTEST_SKIP() << "no devices or FIFOs by name on Windows";
#else
  MakeFolder("folder");
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string damaged = "Soubor \"%s\" má chybný formát nebo je poškozen.";
  const struct {
    const char* name;
    std::string input;
    std::string importMessage;  // %s stands for the input's path
  } cases[] = {
      {"a device that never ends", "/dev/zero", damaged},
      {"a FIFO nobody writes", fifo, damaged},
      {"a folder", PathOf("folder"), "File access denied"},
  };
  const std::string target = PathOf("target.fld");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected = c.importMessage;
    if (const auto at = expected.find("%s"); at != std::string::npos)
      expected.replace(at, 2, c.input);
    const TResult imported = Run({"import", c.input, target});
    EXPECT_EQ(imported.exitCode, 1);
    EXPECT_EQ(imported.err, expected + "\n");
    // The document commands refuse it too, and nothing is written.
    EXPECT_EQ(Run({"dump", c.input}).exitCode, 1);
    EXPECT_EQ(Run({"convert", c.input, target}).exitCode, 1);
    EXPECT_EQ(Run({"find", c.input, "x"}).exitCode, 2);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target)));
  }
#endif
}

TEST_F(ToolTest, SavingIntoAMissingFolderFails) {
  // Both sources are valid, so the only thing that can fail is the target. Its parent folders are
  // not created for it, and the three commands report this with the same message.
  const std::string json = Write("ok.json", kDefaultJson);
  const std::string source = Write("ok.fld", kDefaultNative);
  const std::string target = PathOf("no/such/folder/x.fld");
  const std::vector<std::string> cases[] = {
      {"new", target}, {"convert", source, target}, {"import", json, target}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front());
    const TResult result = Run(args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Invalid filename\n");
  }
}

TEST_F(ToolTest, ImportRejectsInputThatIsNotADocument) {
  const struct {
    const char* name;
    std::string json;
    std::string message;  // empty: only the start of the message is fixed
  } cases[] = {
      {"not JSON", "groups: []", "není platný JSON: řádek 1, sloupec 1: čekána hodnota."},
      {"cut short", R"({"groups":[{"name":"a")",
       R"(není platný JSON: řádek 1, sloupec 23: text končí, čekána čárka nebo "}".)"},
      {"empty input", "", "není platný JSON: řádek 1, sloupec 1: text končí, čekána hodnota."},
      {"invalid UTF-8", "{\"groups\":[{\"name\":\"\xC3\x28\"}]}",
       "není platný JSON: řádek 1, sloupec 21: neplatný znak UTF-8."},
      {"an escape JSON does not have", R"({"groups":[{"name":"\x41"}]})",
       R"(není platný JSON: řádek 1, sloupec 21: neplatná úniková sekvence "\x" (platné jsou \" \\ \/ \b \f \n \r \t a \uXXXX).)"},
      {"a short \\u escape", R"({"groups":[{"name":"\u41"}]})",
       R"(není platný JSON: řádek 1, sloupec 21: po "\u" musí následovat čtyři šestnáctkové číslice.)"},
      {"a raw tab in a string", "{\"groups\":[{\"text\":\"a\tb\"}]}",
       R"(není platný JSON: řádek 1, sloupec 22: řídicí znak U+0009 uvnitř řetězce musí být zapsán jako \u0009.)"},
      {"a raw line break in a string", "{\"groups\":[{\"text\":\"a\nb\"}]}",
       R"(není platný JSON: řádek 1, sloupec 22: řídicí znak U+000A uvnitř řetězce musí být zapsán jako \u000A.)"},
      {"a key twice at the top", R"({"currentGroup":0,"groups":[],"currentGroup":1})",
       R"(není platný JSON: řádek 1, sloupec 31: klíč "currentGroup" je v objektu podruhé.)"},
      {"a key twice in a page, once escaped",
       R"({"groups":[{"pages":[{"name":"a","n\u0061me":"b"}]}]})",
       R"(není platný JSON: řádek 1, sloupec 34: klíč "name" je v objektu podruhé.)"},
      {"a repeated key shown on one line", R"({"a\nb":1,"a\u000ab":2})",
       R"(není platný JSON: řádek 1, sloupec 11: klíč "a b" je v objektu podruhé.)"},
      {"a repeated key with half a surrogate pair", R"({"\ud800":1,"\ud800":2})",
       R"(není platný JSON: řádek 1, sloupec 13: klíč "?" je v objektu podruhé.)"},
      {"a long repeated key shortened",
       R"({")" + std::string(50, 'k') + R"(":1,")" + std::string(50, 'k') + R"(":2})",
       R"(není platný JSON: řádek 1, sloupec 57: klíč ")" + std::string(40, 'k') +
           R"(…" je v objektu podruhé.)"},
      {"the place on a later line, by characters",
       "{\r\n  \"groups\": [\r\n    {\"name\": \"Žďár\", \"tag\": 01}]}",
       "není platný JSON: řádek 3, sloupec 29: číslo nesmí začínat nulou."},
      {"a comma before the end", R"({"groups":[],})",
       R"(není platný JSON: řádek 1, sloupec 14: čekán klíč v uvozovkách.)"},
      {"text after the value", "{} {}",
       "není platný JSON: řádek 1, sloupec 4: za hodnotou následuje další text."},
      {"a point without digits", R"({"currentGroup":1.})",
       "není platný JSON: řádek 1, sloupec 19: neplatné číslo."},
      {"a number beyond double", R"({"currentGroup":1e400})",
       "není platný JSON: řádek 1, sloupec 17: číslo je mimo rozsah."},
      {"nested too deeply", R"({"x":)" + std::string(600, '[') + std::string(600, ']') + "}",
       "není platný JSON: řádek 1, sloupec 517: příliš hluboké vnoření (nejvýše 512 úrovní)."},
      {"array at the top", "[]", "nemá tvar dokumentu: nejvyšší hodnota musí být objekt."},
      {"groups not an array", R"({"groups":{}})",
       R"(nemá tvar dokumentu: "groups" musí být pole.)"},
      {"group not an object", R"({"groups":[{},3]})",
       R"(nemá tvar dokumentu: "groups[1]" musí být objekt.)"},
      {"name not a string", R"({"groups":[{"name":1}]})",
       R"(nemá tvar dokumentu: "groups[0].name" musí být řetězec.)"},
      {"null for a text", R"({"groups":[{"text":null}]})",
       R"(nemá tvar dokumentu: "groups[0].text" musí být řetězec.)"},
      {"expanded as a number", R"({"groups":[{"expanded":1}]})",
       R"(nemá tvar dokumentu: "groups[0].expanded" musí být true nebo false.)"},
      {"tag above a byte", R"({"groups":[{"tag":256}]})",
       R"(nemá tvar dokumentu: "groups[0].tag" musí být celé číslo od 0 do 255.)"},
      {"negative tag", R"({"groups":[{"tag":-1}]})",
       R"(nemá tvar dokumentu: "groups[0].tag" musí být celé číslo od 0 do 255.)"},
      {"fraction", R"({"groups":[{"pages":[{},{"selStart":1.5}]}]})",
       R"(nemá tvar dokumentu: "groups[0].pages[1].selStart" musí být celé číslo od -2147483648 do 2147483647.)"},
      {"beyond 32 bits", R"({"currentGroup":2147483648})",
       R"(nemá tvar dokumentu: "currentGroup" musí být celé číslo od -2147483648 do 2147483647.)"},
      {"number as a string", R"({"currentItem":"0"})",
       R"(nemá tvar dokumentu: "currentItem" musí být celé číslo od -2147483648 do 2147483647.)"},
      {"pages not an array", R"({"groups":[{"pages":"none"}]})",
       R"(nemá tvar dokumentu: "groups[0].pages" musí být pole.)"},
      {"page not an object", R"({"groups":[{"pages":[[]]}]})",
       R"(nemá tvar dokumentu: "groups[0].pages[0]" musí být objekt.)"},
      {"a fault of the syntax after one of the shape", R"({"groups":3,"x":01})",
       "není platný JSON: řádek 1, sloupec 17: číslo nesmí začínat nulou."},
      {"the first fault of the shape in the text", R"({"currentItem":"0","groups":[{"name":1}]})",
       R"(nemá tvar dokumentu: "currentItem" musí být celé číslo od -2147483648 do 2147483647.)"},
      {"a fault in a later group", R"({"groups":[{},{"pages":[{},{}]},{"pages":[{},{"text":1}]}]})",
       R"(nemá tvar dokumentu: "groups[2].pages[1].text" musí být řetězec.)"},
  };
  const std::string target = PathOf("kept.fld");
  const std::string previous = "previous content";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("kept.fld", previous);
    const std::string file = Write("in.json", c.json);
    const struct {
      std::string argument;
      std::string input;
      std::string subject;
    } sources[] = {{file, "", "Soubor \"" + file + "\" "}, {"-", c.json, "Standardní vstup "}};
    for (const auto& source : sources) {
      SCOPED_TRACE(source.argument);
      const TResult result = Run({"import", source.argument, target}, source.input);
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.out, "");
      if (c.message.empty())
        EXPECT_EQ(result.err.rfind(source.subject + "není platný JSON: ", 0), 0u) << result.err;
      else
        EXPECT_EQ(result.err, source.subject + c.message + "\n");
      EXPECT_EQ(Read(target), previous);
    }
  }
}

// Tens of megabytes: a file is let go of as it is read, and still read whole,
// and a fault at its end is placed by every line before it.
TEST_F(ToolTest, ImportReadsALargeFileToItsEnd) {
  const int groups = 30'000;
  const std::string text(1000, 'a');
  std::string json = "{\"currentGroup\":0,\"currentItem\":-1,\"groups\":[";
  for (int g = 0; g < groups; ++g) {
    json += g == 0 ? "\n" : ",\n";
    json += R"({"name":"g)" + std::to_string(g) + R"(","expanded":false,"tag":0,"text":")" + text +
            R"(","selStart":0,"selLength":0,"pages":[]})";
  }
  json += "]}\n";
  const std::string file = Write("large.json", json);
  const TResult result = Run({"import", file, "large.fld"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::string compact = json;
  std::erase(compact, '\n');
  EXPECT_EQ(Dump("large.fld"), compact + "\n");

  json.insert(json.size() - 3, R"(,{"tag":01})");
  const std::string damaged = Write("damaged.json", json);
  const std::string lastLine = json.substr(json.rfind('\n', json.size() - 2) + 1);
  const std::string message = "není platný JSON: řádek " + std::to_string(groups + 1) +
                              ", sloupec " + std::to_string(lastLine.find("01") + 1) +
                              ": číslo nesmí začínat nulou.\n";
  const struct {
    std::string argument;
    std::string input;
    std::string subject;
  } sources[] = {{damaged, "", "Soubor \"" + damaged + "\" "}, {"-", json, "Standardní vstup "}};
  for (const auto& source : sources) {
    SCOPED_TRACE(source.argument);
    const TResult failed = Run({"import", source.argument, "damaged.fld"}, source.input);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err, source.subject + message);
  }
}

TEST_F(ToolTest, ImportOfAnUnreadableJsonFileFails) {
  // A real folder with a file's name: opening it as the source must fail as denied access, and a
  // name inside it that doesn't exist as a file not found.
  MakeFolder("folder.json");
  // The message depends on how much of the path exists: if the parent folder is absent the name is
  // invalid, if just the file is absent it is not found.
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"missing.json", "File not found"},
      {"no/such/folder.json", "Invalid filename"},
      {"folder.json/missing.json", "File not found"},
      {"folder.json", "File access denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TResult result = Run({"import", PathOf(c.name), PathOf("x.fld")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.message + "\n"s);
    EXPECT_FALSE(Read(PathOf("x.fld")).has_value());
  }
}

TEST_F(ToolTest, DumpToAFullDiskFails) {
  // On Linux this device accepts being opened but fails each write for lack of space. The document
  // itself loads, so the one thing that can go wrong is the output, and the tool has to notice
  // that before it exits with 0.
  if (!QFileInfo::exists(QStringLiteral("/dev/full")))
    GTEST_SKIP() << "no /dev/full on this system";
  const TResult result =
      Run({"dump", Write("a.fld", kDefaultNative)}, {}, QStringLiteral("/dev/full"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Disk full\n");
}

}  // namespace

// The application object is created before any test runs and outlives them all. The result of
// RUN_ALL_TESTS becomes the exit status, which is how a test runner learns of failures.
int main(int argc, char** argv) {
  // QProcess needs an application object.
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// Standing after main makes no difference: tests are registered while static objects are set up,
// before main begins. The document is saved three times, as the default, with group A and with
// group B. Each later save keeps what it replaced, so the versions are A as number 1 and the
// default as number 2, and the current content B is not among them.
TEST_F(ToolTest, VersionsListsWhatSavesReplacedAndRestoreCopiesOneOut) {
  const std::string doc = PathOf("doc.fld");
  ASSERT_EQ(Run({"new", doc}).exitCode, 0);
  // Dereferencing needs the file to exist, which the assertion on the exit code just before stands
  // for.
  const std::string first = *Read(doc);
  const std::string json = R"({"groups":[{"name":"A","pages":[]}]})";
  ASSERT_EQ(Run({"import", "-", doc}, json).exitCode, 0);
  const std::string second = *Read(doc);
  ASSERT_EQ(Run({"import", "-", doc}, R"({"groups":[{"name":"B","pages":[]}]})").exitCode, 0);

  const TResult listed = Run({"versions", doc});
  EXPECT_EQ(listed.exitCode, 0);
  // Each row ends with a line feed, so a plain split would give an empty last part and a count one
  // too high.
  const QStringList lines = QString::fromStdString(listed.out).split('\n', Qt::SkipEmptyParts);
  // An assertion and not an expectation, because the rows and then their fields are accessed by
  // index below.
  ASSERT_EQ(lines.size(), 2) << listed.out;
  const QStringList newest = lines[0].split('\t');
  ASSERT_EQ(newest.size(), 4);
  EXPECT_EQ(newest[0], "1");
  // The third field is the size in bytes. It matches the content with group A, which confirms that
  // the newest version comes first.
  EXPECT_EQ(newest[2].toStdString(), std::to_string(second.size()));
  // The fourth field is the version's name, which restore accepts in place of the number.
  EXPECT_TRUE(newest[3].endsWith(".fld"));

  // By number and by name.
  EXPECT_EQ(Run({"restore", doc, "2", "out.fld"}).exitCode, 0);
  // Number 2 is the older version, the default document. At this point out.fld is new, so no
  // earlier content of it had to be kept.
  EXPECT_EQ(Read("out.fld"), first);
  EXPECT_EQ(Run({"restore", doc, newest[3].toStdString(), "out.fld"}).exitCode, 0);
  // This second restore replaced the first one's content, and that content is the one version
  // counted next. It was saved as the relative "out.fld" and is listed by absolute path, so both
  // spellings have to lead to the same document.
  EXPECT_EQ(Read("out.fld"), second);
  // Restoring over a file keeps that file among its versions.
  EXPECT_EQ(QString::fromStdString(Run({"versions", PathOf("out.fld")}).out).count('\n'), 1);

  // Nothing to list or restore is said, and is no success.
  const TResult missing = Run({"restore", doc, "9", "out.fld"});
  // Only versions 1 and 2 exist, so 9 is a failure of the command, code 1, and not wrong usage,
  // code 2. The message repeats the document's path and the version exactly as they were typed.
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err,
            "Dokument \"" + doc + "\" nemá uchovanou verzi \"9\" (vypíše je příkaz versions).\n");
  EXPECT_EQ(Read("out.fld"), second) << "the output is not touched";
  // The path has neither a file nor kept versions. The tool answers with an error and not with an
  // empty list, so a script can't take a mistyped name for a document without history.
  const std::string never = PathOf("never-saved.fld");
  const TResult none = Run({"versions", never});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "Dokument \"" + never + "\" nemá žádné uchované verze.\n");
}

// --- export and import of other formats ---------------------------------

namespace {

const char kTwoGroups[] =
    R"({"groups":[{"name":"Alfa","text":"úvod","pages":[{"name":"A1","text":"první"},)"
    R"({"name":"A2","text":"druhá"}]},{"name":"Beta","pages":[{"name":"B1","text":"třetí"}]}]})";

}  // namespace

TEST_F(ToolTest, ExportWritesTheScopeInTheFormatOfTheNameOrOption) {
  ASSERT_EQ(Run({"import", "-", PathOf("d.fld")}, kTwoGroups).exitCode, 0);
  const struct {
    std::vector<std::string> args;
    std::string starts;  // the file's first bytes
    std::vector<std::string> has;
    std::vector<std::string> lacks;
  } cases[] = {
      {{"export", "d.fld", "a.txt"}, "Alfa\r\n====", {"A2", "Beta", "třetí"}, {}},
      {{"export", "d.fld", "a.md", "--group", "2"}, "# Beta\r\n", {"B1"}, {"Alfa"}},
      {{"export", "d.fld", "a.html", "--group", "1", "--page", "2"},
       "<!DOCTYPE html>",
       {"druhá", "lang=\"cs\""},
       {"první", "Beta"}},
      {{"export", "--format", "opml", "d.fld", "a.xml"}, "<?xml", {"_note=\"první\""}, {}},
      {{"export", "d.fld", "a.pdf"}, "%PDF-", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[2] + " " + c.args.back());
    const TResult result = Run(c.args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string out = c.args[1] == "--format" ? c.args[4] : c.args[2];
    const std::optional<std::string> bytes = Read(out);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->rfind(c.starts, 0), 0U) << bytes->substr(0, 80);
    for (const std::string& text : c.has) EXPECT_NE(bytes->find(text), std::string::npos) << text;
    for (const std::string& text : c.lacks) EXPECT_EQ(bytes->find(text), std::string::npos) << text;
  }
}

TEST_F(ToolTest, ExportRefusesWhatItCannotDo) {
  ASSERT_EQ(Run({"import", "-", PathOf("d.fld")}, kTwoGroups).exitCode, 0);
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // its first line
  } cases[] = {
      {{"export", "d.fld", "a.doc"},
       2,
       "Formát exportu nelze určit z přípony \"a.doc\"; zadejte --format."},
      {{"export", "d.fld", "a.txt", "--format", "rtf"},
       2,
       "Neznámý formát \"rtf\" (txt, md, html, opml, pdf)."},
      {{"export", "d.fld", "a.txt", "--page", "1"}, 2, "Přepínač --page chce i --group."},
      {{"export", "d.fld", "a.txt", "--group", "0"}, 2, "Přepínač \"--group\" chce kladné číslo."},
      {{"export", "d.fld", "a.txt", "--group"}, 2, "Přepínač \"--group\" potřebuje hodnotu."},
      {{"export", "d.fld"}, 2, "Chybný počet argumentů příkazu \"export\"."},
      {{"dump", "d.fld", "--group", "1"},
       2,
       "Přepínače --format, --group a --page patří jen k příkazu \"export\"."},
      {{"export", "d.fld", "a.txt", "--group", "3"}, 1, "Dokument nemá skupinu 3."},
      {{"export", "d.fld", "a.txt", "--group", "2", "--page", "2"}, 1, "Skupina 2 nemá stranu 2."},
      {{"export", "chybí.fld", "a.txt"}, 1, "File not found"},
      {{"export", "--format", "txt", "d.fld", "./d.fld"},
       1,
       "Export nemůže přepsat svůj vstup \"d.fld\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const TResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.err);
    EXPECT_FALSE(Read("a.txt"));
  }
}

TEST_F(ToolTest, ImportReadsOtherFormatsByExtension) {
  const struct {
    const char* file;
    std::string bytes;
    std::string dumped;  // part of the dump
    std::string err;
  } cases[] = {
      {"a.opml",
       "<opml version=\"2.0\"><body><outline text=\"R\"><outline text=\"D\"><outline "
       "text=\"V\" _note=\"x\"/></outline></outline></body></opml>",
       R"("name":"D / V","text":"x")",
       "Hlubší úrovně stromu byly sloučeny do stran (1× jméno s cestou, např. „Rodič / Dítě“).\n"},
      {"a.md", "# G\n\n## P\n\nřádek\n", R"("pages":[{"name":"P","text":"řádek")", ""},
      {"a.txt", "G\n===\n\nx\n", R"("name":"G","expanded":true,"tag":0,"text":"x")", ""},
      // Named like JSON, read as JSON as ever.
      {"a.json", R"({"groups":[{"name":"J"}]})", R"("name":"J")", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Write(c.file, c.bytes);
    const TResult result = Run({"import", c.file, "out.fld"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_NE(Dump("out.fld").find(c.dumped), std::string::npos) << Dump("out.fld");
  }
}

TEST_F(ToolTest, ImportOfABadFileSaysWhereAndWritesNothing) {
  Write("bad.opml", "<opml>\n<body>\n<outline text=\"a\">\n</body>");
  const TResult bad = Run({"import", "bad.opml", "out.fld"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err.rfind("Soubor \"bad.opml\", řádek 4, sloupec 7: ", 0), 0U) << bad.err;
  EXPECT_FALSE(Read("out.fld"));
  // --strict refuses a file with characters the document cannot hold.
  Write("lost.opml", "<opml><body><outline text=\"日本\"/></body></opml>");
  const TResult strict = Run({"import", "--strict", "lost.opml", "out.fld"});
  EXPECT_EQ(strict.exitCode, 1);
  EXPECT_NE(strict.err.find("日 (U+65E5)"), std::string::npos) << strict.err;
  EXPECT_FALSE(Read("out.fld"));
}
TEST_F(ToolTest, ADamagedVersionIsListedSoAndNeverRestored) {
  const std::string doc = PathOf("doc.fld");
  ASSERT_EQ(Run({"new", doc}).exitCode, 0);
  ASSERT_EQ(Run({"import", "-", doc}, R"({"groups":[{"name":"A","pages":[]}]})").exitCode, 0);
  const QStringList fields = QString::fromStdString(Run({"versions", doc}).out).split('\t');
  ASSERT_EQ(fields.size(), 4);
  const QString name = fields[3].trimmed();
  // Where the tool keeps them: the test's own state folder, on Windows the
  // profile's.
#if defined(_WIN32)
  const QDir versions(qEnvironmentVariable("LOCALAPPDATA") + QStringLiteral("/Folion/versions"));
#else
  const QDir versions(QString::fromStdString(PathOf("state/folion/versions")));
#endif
  std::string version;
  for (const QString& folder : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (QFileInfo::exists(versions.filePath(folder + "/" + name)))
      version = versions.filePath(folder + "/" + name).toStdString();
  ASSERT_FALSE(version.empty());
  const std::string kept = *Read(version);
  const auto overwrite = [&](const std::string& bytes) {
    QFile file(QString::fromStdString(version));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  };
  const struct {
    const char* name;
    std::string bytes;
    bool listedDamaged;
  } cases[] = {
      // What a file system that filled up leaves of a copy.
      {"cut short", kept.substr(0, kept.size() / 2), true},
      {"other bytes of the same size", std::string(kept.size(), 'x'), false},
  };
  Write("out.fld", "untouched");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    overwrite(c.bytes);
    const TResult listed = Run({"versions", doc});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(QString::fromStdString(listed.out).endsWith("\tpoškozená\n"), c.listedDamaged)
        << listed.out;
    const TResult restored = Run({"restore", doc, "1", "out.fld"});
    EXPECT_EQ(restored.exitCode, 1);
    EXPECT_EQ(restored.err, "Verze \"" + name.toStdString() +
                                "\" je poškozená: neodpovídá délkou nebo obsahem tomu, co bylo "
                                "uchováno, a obnovit ji nelze.\n");
    EXPECT_EQ(Read("out.fld"), "untouched");
  }
}

// A copy with folion-portable.ini beside it keeps its versions in
// folion-data beside it, and nothing in the user's state folder; without
// the file, or with a folder of that name, it is the user's again.
TEST_F(ToolTest, APortableCopyKeepsItsVersionsBesideItself) {
  const QString userState = QString::fromStdString(PathOf("user-state"));
  const QString copyFolder = QString::fromStdString(PathOf("na flešce"));
  ASSERT_TRUE(QDir().mkpath(copyFolder));
  const QString copy =
      QDir(copyFolder).filePath(QFileInfo(QStringLiteral(FOLION_TOOL_PATH)).fileName());
  ASSERT_TRUE(QFile::copy(QStringLiteral(FOLION_TOOL_PATH), copy));
  const QString marker = QDir(copyFolder).filePath(QStringLiteral("folion-portable.ini"));
  const QString data = QDir(copyFolder).filePath(QStringLiteral("folion-data/versions"));
  const std::string doc = PathOf("doc.fld");

  // Two saves of one document: the second keeps the first as a version.
  const auto saveTwice = [&] {
    for (const char* json :
         {R"({"groups":[{"name":"A","pages":[]}]})", R"({"groups":[{"name":"B","pages":[]}]})"}) {
      QProcess process;
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QStringLiteral("XDG_STATE_HOME"), userState);
      environment.insert(QStringLiteral("LOCALAPPDATA"), QDir::toNativeSeparators(userState));
      process.setProcessEnvironment(environment);
      process.start(copy,
                    {QStringLiteral("import"), QStringLiteral("-"), QString::fromStdString(doc)});
      ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
      process.write(json);
      process.closeWriteChannel();
      if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        FAIL() << "the copy did not finish";
      }
      ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
  };
  const auto entries = [](const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  };

  {
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  saveTwice();
  EXPECT_EQ(entries(data).size(), 1) << "one folder for the one document";
  EXPECT_FALSE(QFileInfo::exists(userState));

  // A folder of that name does not make a portable copy.
  ASSERT_TRUE(QFile::remove(marker));
  ASSERT_TRUE(QDir().mkpath(marker));
  saveTwice();
  // "folion" on Linux, "Folion" on Windows.
  const QStringList own = entries(userState);
  ASSERT_EQ(own.size(), 1);
  EXPECT_EQ(entries(userState + u'/' + own[0] + QStringLiteral("/versions")).size(), 1);
}

// --- merge, diff -----------------------------------------------------------

namespace {

// A notebook of one group "Práce" with the pages "Plán" and "Úkoly".
std::string Notebook(const std::string& plan, const std::string& tasks,
                     const std::string& moreGroups = "") {
  return R"({"groups":[{"name":"Práce","pages":[{"name":"Plán","text":")" + plan +
         R"("},{"name":"Úkoly","text":")" + tasks + R"("}]})" + moreGroups + "]}";
}

const std::string kBaseNotebook = Notebook(R"(a\r\nb\r\nc\r\n)", R"(x\r\n)");

}  // namespace

TEST_F(ToolTest, MergeTakesBothSidesAndExitsWithOneOnConflicts) {
  const struct {
    const char* name;
    std::string base, ours, theirs, expected;
    int exitCode;
  } cases[] = {
      {"changes on different pages and a group added", kBaseNotebook,
       Notebook(R"(A\r\nb\r\nc\r\n)", R"(x\r\n)"),
       Notebook(R"(a\r\nb\r\nc\r\n)", R"(x\r\ny\r\n)", R"(,{"name":"Doma"})"),
       Notebook(R"(A\r\nb\r\nc\r\n)", R"(x\r\ny\r\n)", R"(,{"name":"Doma"})"), 0},
      {"one line changed differently on both sides", kBaseNotebook,
       Notebook(R"(a\r\nB1\r\nc\r\n)", R"(x\r\n)"), Notebook(R"(a\r\nB2\r\nc\r\n)", R"(x\r\n)"),
       Notebook(R"(a\r\n<<<<<<< KONFLIKT: naše verze\r\nB1\r\n======= jejich verze\r\nB2\r\n)"
                R"(>>>>>>> konec konfliktu\r\nc\r\n)",
                R"(x\r\n)"),
       1},
      {"an empty base: two additions", "", Notebook(R"(a\r\n)", R"(x\r\n)"),
       Notebook(R"(a\r\n)", R"(x\r\n)", R"(,{"name":"Doma"})"),
       Notebook(R"(a\r\n)", R"(x\r\n)", R"(,{"name":"Doma"})"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = c.base.empty() ? Write("base.fld", "") : PathOf("base.fld");
    if (!c.base.empty()) {
      ASSERT_EQ(Run({"import", "-", base}, c.base).exitCode, 0);
    }
    ASSERT_EQ(Run({"import", "-", "ours.fld"}, c.ours).exitCode, 0);
    ASSERT_EQ(Run({"import", "-", "theirs.fld"}, c.theirs).exitCode, 0);
    ASSERT_EQ(Run({"import", "-", "expected.fld"}, c.expected).exitCode, 0);
    const std::string ours = *Read("ours.fld");

    const TResult merged = Run({"merge", base, "ours.fld", "theirs.fld", "-o", "out.fld"});
    EXPECT_EQ(merged.exitCode, c.exitCode) << merged.err;
    EXPECT_EQ(Dump("out.fld"), Dump("expected.fld"));
    EXPECT_EQ(*Read("ours.fld"), ours) << "-o leaves ours alone";
    EXPECT_EQ(merged.err.empty(), c.exitCode == 0) << merged.err;

    // Without -o, as git calls a merge driver: the result replaces ours.
    EXPECT_EQ(Run({"merge", base, "ours.fld", "theirs.fld"}).exitCode, c.exitCode);
    EXPECT_EQ(Dump("ours.fld"), Dump("expected.fld"));
  }
}

TEST_F(ToolTest, MergeFailsWithTwoAndWritesNothing) {
  ASSERT_EQ(Run({"import", "-", "doc.fld"}, kBaseNotebook).exitCode, 0);
  Write("junk.fld", "not a notebook");
  const std::string doc = *Read("doc.fld");
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"a missing base", {"merge", "missing.fld", "doc.fld", "doc.fld", "-o", "out.fld"}},
      {"theirs not a document", {"merge", "doc.fld", "doc.fld", "junk.fld", "-o", "out.fld"}},
      {"ours not a document", {"merge", "doc.fld", "junk.fld", "doc.fld", "-o", "out.fld"}},
      {"too few arguments", {"merge", "doc.fld", "doc.fld"}},
      {"-o without a name", {"merge", "doc.fld", "doc.fld", "doc.fld", "-o"}},
      {"-o for another command", {"diff", "doc.fld", "doc.fld", "-o", "out.fld"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_FALSE(result.err.empty());
    EXPECT_FALSE(Read("out.fld").has_value());
    EXPECT_EQ(*Read("doc.fld"), doc);
    EXPECT_EQ(*Read("junk.fld"), "not a notebook");
  }
}

TEST_F(ToolTest, DiffDescribesChangesByGroupPageAndLine) {
  ASSERT_EQ(Run({"import", "-", "a.fld"}, kBaseNotebook).exitCode, 0);
  ASSERT_EQ(
      Run({"import", "-", "b.fld"},
          R"({"groups":[{"name":"Práce","pages":[{"name":"Plán","text":"a\r\nB\r\nc\r\nd\r\n"},)"
          R"({"name":"Seznam","text":"x\r\n"}]},{"name":"Doma","tag":2,"pages":[{"name":"Nákup"}]}]})")
          .exitCode,
      0);
  const std::string expected =
      "@@ Práce/Plán, řádek 2 @@\n"
      "-b\n"
      "+B\n"
      "@@ Práce/Plán, řádek 4 @@\n"
      "+d\n"
      "~ strana \"Práce/Úkoly\" přejmenována na \"Seznam\"\n"
      "+ skupina \"Doma\"\n"
      "+ strana \"Nákup\" ve skupině \"Doma\"\n";
  const TResult changed = Run({"diff", "a.fld", "b.fld"});
  EXPECT_EQ(changed.exitCode, 1) << changed.err;
  EXPECT_EQ(changed.out, "--- a.fld\n+++ b.fld\n" + expected);

  const TResult same = Run({"diff", "a.fld", "a.fld"});
  EXPECT_EQ(same.exitCode, 0);
  EXPECT_EQ(same.out, "");

  const TResult removed = Run({"diff", "b.fld", "a.fld"});
  EXPECT_EQ(removed.exitCode, 1);
  EXPECT_NE(removed.out.find("- skupina \"Doma\"\n- strana \"Doma/Nákup\"\n"), std::string::npos)
      << removed.out;

  // git's external diff: path, old file, hash, mode, new file, hash, mode;
  // a difference is no failure there.
  const TResult git =
      Run({"diff", "notes.fld", "a.fld", "0000", "100644", "b.fld", "1111", "100644"});
  EXPECT_EQ(git.exitCode, 0) << git.err;
  EXPECT_EQ(git.out, "--- a/notes.fld\n+++ b/notes.fld\n" + expected);
  // A file git adds is compared with nothing.
  const TResult added =
      Run({"diff", "notes.fld", "/dev/null", ".", ".", "a.fld", "1111", "100644"});
  EXPECT_EQ(added.exitCode, 0) << added.err;
  EXPECT_NE(added.out.find("+ skupina \"Práce\"\n"), std::string::npos) << added.out;

  EXPECT_EQ(Run({"diff", "a.fld", "missing.fld"}).exitCode, 2);
}

#if !defined(_WIN32)
// The lines the README gives, in a real repository: two branches that changed
// different pages merge cleanly, the same line changed on both conflicts.
TEST_F(ToolTest, MergeWorksAsGitsMergeDriver) {
  std::string output;
  const auto git = [&](const std::vector<std::string>& args) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(PathOf("repo")));
    process.start(QStringLiteral("git"), ToArguments(args));
    if (!process.waitForStarted()) return -1;
    if (!process.waitForFinished(60000)) {
      process.kill();
      process.waitForFinished();
      return -1;
    }
    output = process.readAllStandardOutput().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  };
  MakeFolder("repo");
  if (git({"--version"}) != 0) GTEST_SKIP() << "git not installed";
  const std::string notebook = "repo/notes.fld";
  const auto commit = [&](const std::string& json, const char* message) {
    ASSERT_EQ(Run({"import", "-", notebook}, json).exitCode, 0);
    ASSERT_EQ(git({"commit", "-q", "-a", "-m", message}), 0);
  };
  ASSERT_EQ(git({"init", "-q", "-b", "main"}), 0);
  ASSERT_EQ(git({"config", "user.name", "Test"}), 0);
  ASSERT_EQ(git({"config", "user.email", "test@example.com"}), 0);
  ASSERT_EQ(git({"config", "merge.folion.name", "Folion notebooks"}), 0);
  ASSERT_EQ(
      git({"config", "merge.folion.driver", std::string(FOLION_TOOL_PATH) + " merge %O %A %B"}), 0);
  ASSERT_EQ(git({"config", "diff.folion.command", std::string(FOLION_TOOL_PATH) + " diff"}), 0);
  Write("repo/.gitattributes", "*.fld merge=folion diff=folion\n");
  ASSERT_EQ(Run({"import", "-", notebook}, kBaseNotebook).exitCode, 0);
  ASSERT_EQ(git({"add", "."}), 0);
  ASSERT_EQ(git({"commit", "-q", "-m", "base"}), 0);

  ASSERT_EQ(git({"checkout", "-q", "-b", "other"}), 0);
  commit(Notebook(R"(a\r\nb\r\nc\r\n)", R"(x\r\ny\r\n)"), "tasks");
  ASSERT_EQ(git({"checkout", "-q", "main"}), 0);
  commit(Notebook(R"(A\r\nb\r\nc\r\n)", R"(x\r\n)"), "plan");
  EXPECT_EQ(git({"merge", "-q", "--no-edit", "other"}), 0);
  ASSERT_EQ(Run({"import", "-", "expected.fld"}, Notebook(R"(A\r\nb\r\nc\r\n)", R"(x\r\ny\r\n)"))
                .exitCode,
            0);
  EXPECT_EQ(Dump(notebook), Dump("expected.fld"));
  ASSERT_EQ(git({"diff", "HEAD~1", "HEAD", "--", "notes.fld"}), 0);
  EXPECT_EQ(output, "--- a/notes.fld\n+++ b/notes.fld\n@@ Práce/Úkoly, řádek 2 @@\n+y\n");

  ASSERT_EQ(git({"checkout", "-q", "other"}), 0);
  commit(Notebook(R"(a\r\nB2\r\nc\r\n)", R"(x\r\ny\r\n)"), "other b");
  ASSERT_EQ(git({"checkout", "-q", "main"}), 0);
  commit(Notebook(R"(A\r\nB1\r\nc\r\n)", R"(x\r\ny\r\n)"), "our b");
  EXPECT_NE(git({"merge", "-q", "--no-edit", "other"}), 0) << "a conflict stops the merge";
  EXPECT_NE(Dump(notebook).find(R"(A\r\nB1\r\n======= jejich verze\r\na\r\nB2\r\n)"),
            std::string::npos);
}
#endif

TEST_F(ToolTest, TheStateFolderIsMadePrivateByTheToolToo) {
#if defined(_WIN32)
  GTEST_SKIP() << "the profile's access rules keep it private on Windows";
#else
  // As an earlier build left it: open to everyone.
  const std::string state = PathOf("state/folion");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(state + "/versions")));
  for (const std::string& folder : {state, state + "/versions"})
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  const std::string doc = PathOf("doc.fld");
  ASSERT_EQ(Run({"new", doc}).exitCode, 0);
  ASSERT_EQ(Run({"new", doc}).exitCode, 0);  // keeps the first as a version
  const QDir versions(QString::fromStdString(state + "/versions"));
  const QStringList folders = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  ASSERT_EQ(folders.size(), 1);
  const std::string folder = versions.filePath(folders[0]).toStdString();
  for (const std::string& path : {state, state + "/versions", folder}) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << path;
  }
  struct stat st {};
  ASSERT_EQ(::stat((folder + "/path").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the path file names the private document";
#endif
}
