/*
 * Tests the registry layer and the file associations against the live registry: what the layer
 * writes is read back with plain Win32 calls, and values planted by such calls are read through
 * the layer. Keys are named with the process id, so runs side by side do not meet, and they are
 * deleted before as well as after use. DesktopClassesTest also writes below HKEY_LOCAL_MACHINE,
 * which on Windows takes administrator rights.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <QCoreApplication>
#include <optional>
#include <string>

#include "DesktopRegistry.h"
#include "FileAssociations.h"
#include "WinRegistry.h"

namespace folion {
namespace {

// The registry's own answer, past the layer under test.
struct TRaw {
  // REG_NONE with empty text stands for a key that is there but whose default value could not be
  // read.
  DWORD Type = REG_NONE;
  std::wstring Text;
};

// There are three outcomes: no result when the key cannot be opened, an empty TRaw when it has no
// readable default value, and otherwise the type and text.
std::optional<TRaw> RawDefault(HKEY root, const QString& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key.toStdWString().c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
    return std::nullopt;
  TRaw raw;
  wchar_t buffer[2048] = {};
  // One character is held back from the size offered and the buffer starts zeroed, so text stored
  // without its terminator still ends properly. A value that does not fit makes the query fail and
  // is reported as an empty TRaw.
  DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
  // A null value name asks for the key's default value.
  const LONG status =
      RegQueryValueExW(h, nullptr, nullptr, &raw.Type, reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(h);
  // A new TRaw is returned because a failed query may already have filled in the type.
  if (status != ERROR_SUCCESS) return TRaw{};
  raw.Text = buffer;
  return raw;
}

// Any failure to open counts as absence, a refused access included.
bool RawExists(HKEY root, const QString& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key.toStdWString().c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
    return false;
  RegCloseKey(h);
  return true;
}

void RawWrite(HKEY root, const QString& key, const QString& value) {
  HKEY h = nullptr;
  // This opens the key if it exists and otherwise creates it along with any missing parents. A
  // failure ends only this helper, not the calling test.
  ASSERT_EQ(RegCreateKeyExW(root, key.toStdWString().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h,
                            nullptr),
            ERROR_SUCCESS);
  const std::wstring data = value.toStdWString();
  // The size is in bytes and includes the terminator: "machine" takes (7 + 1) * 2 = 16.
  RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(h);
}

// Takes the key with everything below it. The result is dropped, since in a set-up the key is
// normally absent. Callers pass paths holding the process id, so only the tests' own keys are hit.
void RawDelete(HKEY root, const QString& key) { RegDeleteTreeW(root, key.toStdWString().c_str()); }

// A key of the test's own below HKEY_CURRENT_USER, removed afterwards.
class WinRegistryTest : public ::testing::Test {
 protected:
  // Process ids are reused, so a run that broke off earlier may have left keys under the same
  // name.
  void SetUp() override { RawDelete(HKEY_CURRENT_USER, base_); }
  void TearDown() override { RawDelete(HKEY_CURRENT_USER, base_); }

  QString Full(const QString& key) const { return base_ + QLatin1Char('\\') + key; }

  // Must stay declared before registry_, which is constructed from it; members are initialised in
  // the order of declaration.
  const QString base_ =
      QStringLiteral("Software\\Folion Tests\\Classes %1").arg(GetCurrentProcessId());
  TWinRegistry registry_{base_};
};

TEST_F(WinRegistryTest, WrittenValuesAreRegistryStringsReadBackAsWritten) {
  struct TCase {
    const char* Key;
    QString Value;
  } const cases[] = {
      {"Folion.Document", QStringLiteral("dokument Folion")},
      {".fld", QStringLiteral("Folion.Document")},
      {"Folion.Document\\shell\\open\\command",
       QStringLiteral("\"C:\\Program Files\\Folion\\folion.exe\" \"%1\"")},
      {"Czech.Class", QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy")},
      {"Empty.Class", QString()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key);
    // With true, missing keys are created, parents included, so the four-level command key needs
    // one call.
    ASSERT_TRUE(registry_.OpenKey(QString::fromLatin1(c.Key), true));
    registry_.WriteDefault(c.Value);
    registry_.CloseKey();

    const std::optional<TRaw> raw = RawDefault(HKEY_CURRENT_USER, Full(QString::fromLatin1(c.Key)));
    ASSERT_TRUE(raw);
    // The type tells an empty string that was written from a value never set: Empty.Class must
    // give REG_SZ, not REG_NONE.
    EXPECT_EQ(raw->Type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(QString::fromStdWString(raw->Text), c.Value);

    ASSERT_TRUE(registry_.OpenKeyReadOnly(QString::fromLatin1(c.Key)));
    EXPECT_EQ(registry_.ReadDefault(), c.Value);
    registry_.CloseKey();
  }
}

TEST_F(WinRegistryTest, NamesMatchWithoutRegardToCaseAndStraySeparators) {
  ASSERT_TRUE(registry_.OpenKey(QStringLiteral("Folion.Document\\DefaultIcon"), true));
  registry_.WriteDefault(QStringLiteral("x"));
  registry_.CloseKey();
  // The first spelling differs only in case. The second has a leading, a doubled and a trailing
  // backslash, which the layer has to drop to reach the same key.
  for (const char* spelling :
       {"FOLION.DOCUMENT\\defaulticon", "\\Folion.Document\\\\DefaultIcon\\"}) {
    SCOPED_TRACE(spelling);
    ASSERT_TRUE(registry_.OpenKeyReadOnly(QString::fromLatin1(spelling)));
    EXPECT_EQ(registry_.ReadDefault(), QStringLiteral("x"));
    registry_.CloseKey();
  }
}

TEST_F(WinRegistryTest, MissingKeysAndValues) {
  EXPECT_FALSE(registry_.OpenKeyReadOnly(QStringLiteral("No.Such.Class")));
  // With false, OpenKey must not create anything, which the raw check after it confirms.
  EXPECT_FALSE(registry_.OpenKey(QStringLiteral("No.Such.Class"), false));
  EXPECT_FALSE(RawExists(HKEY_CURRENT_USER, Full(QStringLiteral("No.Such.Class"))));
  // Neither call opened a key, and reading without one gives an empty string; writing in that
  // state raises, as a later test shows.
  EXPECT_EQ(registry_.ReadDefault(), QString());

  // A key created on the way has no default value: it reads as empty.
  ASSERT_TRUE(registry_.OpenKey(QStringLiteral("Parent\\Child"), true));
  registry_.CloseKey();
  ASSERT_TRUE(registry_.OpenKeyReadOnly(QStringLiteral("Parent")));
  EXPECT_EQ(registry_.ReadDefault(), QString());
  registry_.CloseKey();
}

TEST_F(WinRegistryTest, AValueOfAnotherTypeReadsAsEmpty) {
  // The key is made through the layer, but the number is planted by a raw call, since WriteDefault
  // stores strings.
  ASSERT_TRUE(registry_.OpenKey(QStringLiteral("Number.Class"), true));
  registry_.CloseKey();
  HKEY h = nullptr;
  ASSERT_EQ(
      RegOpenKeyExW(HKEY_CURRENT_USER, Full(QStringLiteral("Number.Class")).toStdWString().c_str(),
                    0, KEY_WRITE, &h),
      ERROR_SUCCESS);
  const DWORD number = 7;
  RegSetValueExW(h, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
  RegCloseKey(h);
  ASSERT_TRUE(registry_.OpenKeyReadOnly(QStringLiteral("Number.Class")));
  EXPECT_EQ(registry_.ReadDefault(), QString());
}

TEST_F(WinRegistryTest, WritingWithoutAnOpenKeyRaises) {
  try {
    // No key has been opened in this test, so the message names an empty key between its quotes.
    registry_.WriteDefault(QStringLiteral("x"));
    // FAIL returns from the test, so the read-only part below runs only if the exception came.
    FAIL() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for ''");
  }
  // A key opened for reading only takes no writes either.
  ASSERT_TRUE(registry_.OpenKey(QStringLiteral("Read.Only"), true));
  registry_.CloseKey();
  ASSERT_TRUE(registry_.OpenKeyReadOnly(QStringLiteral("Read.Only")));
  EXPECT_THROW(registry_.WriteDefault(QStringLiteral("x")), ERegistryException);
}

TEST_F(WinRegistryTest, DeleteKeyTakesTheWholeTreeAndNothingElse) {
  // Folion.Document itself is created only as a parent of the first two keys, so the deletion has
  // to descend through several levels. The extension key beside it is the witness that nothing
  // else goes.
  for (const char* key :
       {"Folion.Document\\DefaultIcon", "Folion.Document\\shell\\open\\command", ".fld"}) {
    ASSERT_TRUE(registry_.OpenKey(QString::fromLatin1(key), true));
    registry_.WriteDefault(QStringLiteral("v"));
    registry_.CloseKey();
  }
  // The lower-case spelling deletes the same key, and a second deletion returns false because
  // nothing is left.
  EXPECT_TRUE(registry_.DeleteKey(QStringLiteral("folion.document")));
  EXPECT_FALSE(RawExists(HKEY_CURRENT_USER, Full(QStringLiteral("Folion.Document"))));
  EXPECT_TRUE(RawExists(HKEY_CURRENT_USER, Full(QStringLiteral(".fld"))));
  EXPECT_FALSE(registry_.DeleteKey(QStringLiteral("Folion.Document")));
  // An empty name would be the whole base.
  EXPECT_FALSE(registry_.DeleteKey(QStringLiteral("\\")));
  EXPECT_TRUE(RawExists(HKEY_CURRENT_USER, Full(QStringLiteral(".fld"))));
}

// The program's own layer: written per user under Software\Classes, read as
// HKEY_CLASSES_ROOT shows it, the user's keys in front of the machine's.
class DesktopClassesTest : public ::testing::Test {
 protected:
  void SetUp() override { TearDown(); }
  void TearDown() override {
    // Both roots are cleared because a copy may exist in the machine's classes; where there is
    // none, the deletion has no effect.
    RawDelete(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\") + kClass);
    RawDelete(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Classes\\") + kClass);
  }
  const QString kClass = QStringLiteral("Folion.Test.%1").arg(GetCurrentProcessId());
};

TEST_F(DesktopClassesTest, WritesPerUserAndReadsTheMergedView) {
  // Constructed without a base, the layer works on the real classes and not on a private test key.
  TWinRegistry registry;
  ASSERT_TRUE(registry.OpenKey(kClass + QStringLiteral("\\DefaultIcon"), true));
  registry.WriteDefault(QStringLiteral("user"));
  registry.CloseKey();
  const std::optional<TRaw> user =
      RawDefault(HKEY_CURRENT_USER,
                 QStringLiteral("Software\\Classes\\") + kClass + QStringLiteral("\\DefaultIcon"));
  ASSERT_TRUE(user);
  EXPECT_EQ(QString::fromStdWString(user->Text), QStringLiteral("user"));
  // Wine's HKEY_CLASSES_ROOT is the machine's classes alone: there the
  // machine gets a copy, which its shell then sees.
  const bool wine = registry.MirrorsToMachineClasses();
  const std::optional<TRaw> machineCopy =
      RawDefault(HKEY_LOCAL_MACHINE,
                 QStringLiteral("Software\\Classes\\") + kClass + QStringLiteral("\\DefaultIcon"));
  // The machine's copy must exist exactly when the layer says that it mirrors; a copy on plain
  // Windows fails as surely as a missing one under Wine.
  EXPECT_EQ(machineCopy.has_value(), wine);
  if (wine) {
    const std::optional<TRaw> shown =
        RawDefault(HKEY_CLASSES_ROOT, kClass + QStringLiteral("\\DefaultIcon"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(QString::fromStdWString(shown->Text), QStringLiteral("user"));
  }

  // A key only the machine has is read from there.
  RawWrite(HKEY_LOCAL_MACHINE,
           QStringLiteral("Software\\Classes\\") + kClass + QStringLiteral("\\shell"),
           QStringLiteral("machine"));
  // The user already has this class with its DefaultIcon but no shell key, so the fallback to the
  // machine is decided for the full path, not for the class as a whole.
  ASSERT_TRUE(registry.OpenKeyReadOnly(kClass + QStringLiteral("\\shell")));
  EXPECT_EQ(registry.ReadDefault(), QStringLiteral("machine"));
  registry.CloseKey();
  // Where both have it, the user's wins.
  RawDelete(HKEY_LOCAL_MACHINE,
            QStringLiteral("Software\\Classes\\") + kClass + QStringLiteral("\\DefaultIcon"));
  // The two roots now hold different texts, "user" and "machine", so the value read shows which
  // one was consulted.
  RawWrite(HKEY_LOCAL_MACHINE,
           QStringLiteral("Software\\Classes\\") + kClass + QStringLiteral("\\DefaultIcon"),
           QStringLiteral("machine"));
  ASSERT_TRUE(registry.OpenKeyReadOnly(kClass + QStringLiteral("\\DefaultIcon")));
  EXPECT_EQ(registry.ReadDefault(), QStringLiteral("user"));
  registry.CloseKey();

  // Deleting takes the user's key; the machine's stays, as it would for a
  // user without the right to touch it; under Wine the copy goes with it.
  EXPECT_TRUE(registry.DeleteKey(kClass));
  EXPECT_FALSE(RawExists(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\") + kClass));
  // On plain Windows the machine still holds the keys planted above, and TearDown removes them.
  EXPECT_EQ(RawExists(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Classes\\") + kClass), !wine);
}

TEST(WinAssociations, TheShippedAssociationRegistersWithWindowsValues) {
  const QString base =
      QStringLiteral("Software\\Folion Tests\\Associations %1").arg(GetCurrentProcessId());
  RawDelete(HKEY_CURRENT_USER, base);
  // The comma in the folder name matters because a DefaultIcon value separates path and icon index
  // by a comma; the path has to be quoted to keep the two apart.
  const QString exe = QStringLiteral("C:\\Program Files\\Folion, test\\folion.exe");
  // The component takes ownership of the registry object, so from here the test looks at the keys
  // through the raw helpers.
  TFileAssociations component(nullptr, std::make_unique<TWinRegistry>(base), exe);
  component.ReadConfiguration(TFileAssociations::ShippedConfiguration());
  const TAssociation& shipped = component.associations.Get(0);
  // The base has just been emptied, so this makes sure that the later positive answer comes from
  // the registration.
  EXPECT_FALSE(component.IsRegistered(shipped));
  component.RegisterAssociation(shipped);

  // Icon indices count from zero, so the ",1" names the second icon. The extension is looked up in
  // upper case, which works because registry names ignore case.
  const std::pair<const char*, QString> expected[] = {
      {"Folion.Document", QStringLiteral("dokument Folion")},
      {".FLD", QStringLiteral("Folion.Document")},
      {"Folion.Document\\DefaultIcon",
       QStringLiteral("\"C:\\Program Files\\Folion, test\\folion.exe\",1")},
      {"Folion.Document\\shell\\open\\command",
       QStringLiteral("\"C:\\Program Files\\Folion, test\\folion.exe\" \"%1\"")},
  };
  for (const auto& [key, value] : expected) {
    SCOPED_TRACE(key);
    const std::optional<TRaw> raw =
        RawDefault(HKEY_CURRENT_USER, base + QLatin1Char('\\') + QLatin1String(key));
    ASSERT_TRUE(raw);
    EXPECT_EQ(QString::fromStdWString(raw->Text), value);
  }
  EXPECT_TRUE(component.IsRegistered(shipped));
  component.UnregisterAssociation(shipped);
  // Unregistering leaves the extension's key in place, as the next check shows, so the mere
  // presence of that key must not count as registered.
  EXPECT_FALSE(component.IsRegistered(shipped));
  EXPECT_TRUE(RawExists(HKEY_CURRENT_USER, base + QStringLiteral("\\.FLD")));
  RawDelete(HKEY_CURRENT_USER, base);
}

TEST(WinAssociations, TheRunningProgramIsNamedWithBackslashes) {
  const QString base =
      QStringLiteral("Software\\Folion Tests\\Running %1").arg(GetCurrentProcessId());
  RawDelete(HKEY_CURRENT_USER, base);
  // Without a path argument the component has to find the running program's path itself.
  TFileAssociations component(nullptr, std::make_unique<TWinRegistry>(base));
  component.ReadConfiguration(TFileAssociations::ShippedConfiguration());
  component.RegisterAssociation(component.associations.Get(0));
  const std::optional<TRaw> command = RawDefault(
      HKEY_CURRENT_USER, base + QStringLiteral("\\Folion.Document\\shell\\open\\command"));
  // The text has already been copied out, so the keys can go before the assertions, and a failing
  // one leaves nothing behind.
  RawDelete(HKEY_CURRENT_USER, base);
  ASSERT_TRUE(command);
  const QString text = QString::fromStdWString(command->Text);
  // Qt writes paths with forward slashes even on Windows, so one left here means that the path was
  // stored without conversion.
  EXPECT_FALSE(text.contains(QLatin1Char('/'))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral(".exe\" \"%1\""), Qt::CaseInsensitive))
      << text.toStdString();
}

TEST(XdgRegistry, NotOnWindows) {
  // GTEST_SKIP reports the test as skipped together with this reason, so the gap shows in the
  // results and does not look like a pass.
  GTEST_SKIP()
      << "the freedesktop.org MIME and desktop-entry files and their key files (XdgRegistryTest, "
         "KeyFileTest) are Linux's file classes";
}

}  // namespace
}  // namespace folion
