/*
 * Drives the file association component against the real XDG command line tools inside a temporary
 * home, and checks the outcome both through the component and through what xdg-mime and the
 * written files say. The fixture redirects the environment first, because Start builds a
 * TXdgRegistry from it and hands that to a TFileAssociations, keeping a raw pointer for direct key
 * access. A test sets tick_ to choose the answer to the check dialog and reads dialogs_ to see how
 * often it appeared. Calling Start again plays a new program start over the same files. The
 * DesktopData tests at the end use no fixture and compare the shipped data files with the class
 * hints in the code.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include "FACheckForm.h"
#include "FileAssociations.h"
#include "KeyFile.h"
#include "XdgRegistry.h"

namespace folion {
namespace {

// Several literals below spell this type out again, in desktop entries, mimeapps lists and icon
// file names, so a change here has to be carried to them.
const QString kType = QStringLiteral("application/x-folion-document");
// The entry that registering writes into the user's applications folder. It differs from the
// package's folion.desktop, which lets a test tell a user's own registration from an installation
// for everyone.
const QString kEntryId = QStringLiteral("folion.document-open.desktop");

// The environment variables the desktop's tools read, replaced by temporary
// folders for one test and put back afterwards.
class XdgTest : public ::testing::Test {
 protected:
  // The skip comes before anything is saved. GoogleTest still runs TearDown after it, which then
  // finds an empty list and leaves the environment alone.
  void SetUp() override {
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty() ||
        QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
      GTEST_SKIP() << "xdg-mime or update-mime-database is not installed "
                      "(Debian: xdg-utils, shared-mime-info, libfile-mimeinfo-perl)";
    }
    ASSERT_TRUE(root_.isValid());
    // The desktop and session names are cleared as well, because xdg-mime picks its method by
    // them; with the developer's own session showing through, the answers would differ from
    // machine to machine.
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS",
                             "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DISPLAY"}) {
      // Whether the variable was set is stored beside its value, since qgetenv returns an empty
      // array for an unset variable as well as for an empty one.
      saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
      qunsetenv(name);
    }
    Set("HOME", "home");
    Set("XDG_DATA_HOME", "home/data");
    Set("XDG_CONFIG_HOME", "home/config");
    Set("XDG_CONFIG_DIRS", "etc");
    // The system's folder stays visible so that the tools still find the shared MIME types; the
    // folders for writing all lie under root_.
    qputenv("XDG_DATA_DIRS", "/usr/share");
    // A program path with a blank, as a user may install it.
    program_ = root_.filePath("Folion App/folion");
    MakeProgram(program_);
  }

  // The component goes first, while the environment still points at the temporary folders it was
  // made for. From then on registry_ must not be used.
  void TearDown() override {
    component_.reset();
    for (const auto& [name, value, set] : saved_) {
      if (set) {
        qputenv(name, value);
      } else {
        // Putting back an empty value instead would leave a variable defined that was not there
        // before.
        qunsetenv(name);
      }
    }
  }

  // Creates the folder as well as naming it, so that the tools and the component start with
  // folders that exist.
  void Set(const char* name, const QString& relative) {
    const QString dir = root_.filePath(relative);
    QDir().mkpath(dir);
    qputenv(name, QFile::encodeName(dir));
  }

  // Makes a small script that passes as an installed program. The ASSERT in it leaves only this
  // helper on failure, not the calling test.
  static void MakeProgram(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    // The execute bit is added to the permissions the file already has, so it stays readable and
    // writable for its owner.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
  }

  // A component as the window makes one, over the desktop's files, for the
  // program at exe.
  void Start(const QString& exe) {
    // The folders are taken from the environment at each Start, so a test that changes a variable
    // has to do so before calling it.
    auto registry =
        std::make_unique<TXdgRegistry>(TXdgDirs::FromEnvironment(), ShippedClassHints());
    registry->SetProgramFile(exe);
    // The pointer must be taken before the move below, which leaves the local one null. The next
    // Start replaces the component and with it this pointer.
    registry_ = registry.get();
    component_ = std::make_unique<TFileAssociations>(nullptr, std::move(registry), exe);
    component_->ReadConfiguration(TFileAssociations::ShippedConfiguration());
    // Stands in for the modal dialog, which would wait for a user. The lambda reads tick_ when the
    // dialog is asked for, so a test may set it after Start. An empty tick_ acts as Cancel, while
    // false clears the first row and still presses OK; the dialog is counted in both cases.
    component_->SetCheckDialogRunner([this](TCheckForm& form) {
      ++dialogs_;
      if (!tick_) return int(QDialog::Rejected);
      form.AssocView->topLevelItem(0)->setCheckState(0, *tick_ ? Qt::Checked : Qt::Unchecked);
      return int(QDialog::Accepted);
    });
  }

  // Returns the trimmed standard output and ignores the exit code. A program that cannot be
  // started also makes waitForFinished return false, so it gives the same marker as one that runs
  // longer than 60 seconds, and no expected value equals that marker.
  static QString Run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000)) return QStringLiteral("<timed out>");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  }
  // The answer comes from a separate process, so it reflects what is on disk and not what the
  // component holds in memory.
  static QString QueryDefault() { return Run("xdg-mime", {"query", "default", kType}); }
  QString QueryFiletype(const QString& name, const QByteArray& content) {
    const QString path = root_.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    // Closing flushes the content; without it the tool could look at a file that is still empty.
    file.close();
    return Run("xdg-mime", {"query", "filetype", path});
  }

  QString DataHome() const { return root_.filePath("home/data"); }
  QString EntryFile() const { return DataHome() + "/applications/" + kEntryId; }

  // Another program that handles the type, chosen as the default through
  // the desktop's own tool, which only takes programs that are there.
  void ChooseOtherDefault() {
    const QString dir = DataHome() + "/applications";
    QDir().mkpath(dir);
    MakeProgram(OtherEditor());
    QFile file(dir + "/other-editor.desktop");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The program path goes into Exec unquoted, which works as long as the temporary folder's path
    // contains no blank.
    file.write("[Desktop Entry]\nType=Application\nName=Other\nExec=" + OtherEditor().toUtf8() +
               " %U\nMimeType=application/x-folion-document;\n");
    // The entry has to be complete on disk before xdg-mime is asked to make it the default.
    file.close();
    Run("xdg-mime", {"default", "other-editor.desktop", kType});
    // Confirms that the tool accepted the choice, so that a later failure points at the component
    // and not at this preparation.
    ASSERT_EQ(QueryDefault(), "other-editor.desktop");
  }
  QString OtherEditor() const { return root_.filePath("other-editor"); }

  // Declared first and therefore destroyed last, so the folder is removed only after the members
  // that work in it are gone.
  QTemporaryDir root_;
  // Name, old value and whether it was set. The names point to string literals, which live as long
  // as the program.
  QList<std::tuple<const char*, QByteArray, bool>> saved_;
  QString program_;
  // Not owned: it points into the object handed to component_ and is valid only until the next
  // Start or TearDown.
  TXdgRegistry* registry_ = nullptr;
  std::unique_ptr<TFileAssociations> component_;
  // Three states: empty cancels the dialog, true ticks the first row and accepts, false unticks it
  // and accepts.
  std::optional<bool> tick_;
  // Runs on across repeated Start calls within one test, so expected counts add up and do not
  // begin again at zero.
  int dialogs_ = 0;
};

// Follows one user's folders through registering, a quiet second start and unregistering. The
// dialog count reads 1 after the first start, stays 1 after the second, becomes 2 through the
// explicit ShowCheckDialog and 3 at the last start, which asks again because the program is no
// longer registered.
TEST_F(XdgTest, RegisteringMakesTheDesktopOpenDocumentsWithTheProgram) {
  Start(program_);
  const QString before = QueryDefault();
  EXPECT_NE(before, kEntryId);
  EXPECT_FALSE(component_->AllRegistered());

  // First start: the dialog; the row ticked and OK.
  tick_ = true;
  component_->Loaded();
  EXPECT_EQ(dialogs_, 1);
  EXPECT_EQ(QueryDefault(), kEntryId);
  EXPECT_EQ(QueryFiletype("notes.fld", "QVFF0106"), kType);
  // The file is empty and its name in capitals, so the extension alone has to decide, whatever its
  // case.
  EXPECT_EQ(QueryFiletype("NOTES.FLD", ""), kType);
  // The content alone names the type too.
  EXPECT_EQ(QueryFiletype("notes.bin", QByteArray("QVFF0106").append(8, '\0')), kType);

  TKeyFile entry;
  ASSERT_TRUE(entry.Load(EntryFile()));
  // SplitExec undoes the quoting, so the blank in "Folion App/folion" must not split the path: two
  // items are expected, the program and %f, not three.
  EXPECT_EQ(SplitExec(entry.Value("Desktop Entry", "Exec").value_or("")),
            QStringList({program_, "%f"}));
  EXPECT_EQ(entry.List("Desktop Entry", "MimeType"), QStringList({kType}));
  if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
    QProcess validate;
    validate.start("desktop-file-validate", {EntryFile()});
    validate.waitForFinished();
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
  }
  // QString::arg replaces both marks at once, so 16 gives the folder 16x16. The size is streamed
  // to name the failing icon.
  for (int size : {16, 32, 48, 256}) {
    EXPECT_TRUE(QFile::exists(
        DataHome() +
        QString("/icons/hicolor/%1x%1/mimetypes/application-x-folion-document.png").arg(size)))
        << size;
  }
  // The description reaches the compiled database.
  QFile compiled(DataHome() + "/mime/application/x-folion-document.xml");
  // update-mime-database generates this file from the packages folder, so its presence shows that
  // the tool was run and not only that a package was written.
  ASSERT_TRUE(compiled.open(QIODevice::ReadOnly));
  EXPECT_TRUE(compiled.readAll().contains("<comment>dokument Folion</comment>"));

  // The next start is quiet.
  Start(program_);
  // The component is new, so it can know of the registration only from the files.
  EXPECT_TRUE(component_->AllRegistered());
  component_->Loaded();
  EXPECT_EQ(dialogs_, 1);

  // Unticked and OK: the desktop no longer hands the documents to the program.
  tick_ = false;
  // Called directly, because Loaded shows no dialog while everything is registered.
  component_->ShowCheckDialog();
  EXPECT_NE(QueryDefault(), kEntryId);
  EXPECT_FALSE(QFile::exists(EntryFile()));
  EXPECT_FALSE(component_->IsRegistered(component_->associations.Get(0)));
  TKeyFile mimeapps;
  ASSERT_TRUE(mimeapps.Load(root_.filePath("home/config/mimeapps.list")));
  // An entry can be named in both groups, and one left in either would still offer the program for
  // the type.
  EXPECT_FALSE(mimeapps.List("Default Applications", kType).contains(kEntryId));
  EXPECT_FALSE(mimeapps.List("Added Associations", kType).contains(kEntryId));
  // The extension keeps naming the class, as a registry's extension key does.
  ASSERT_TRUE(registry_->OpenKeyReadOnly(".FLD"));
  EXPECT_EQ(registry_->ReadDefault(), "Folion.Document");
  registry_->CloseKey();
  Start(program_);
  // tick_ is still false, so this dialog is accepted with the row unticked and the program stays
  // unregistered.
  component_->Loaded();
  EXPECT_EQ(dialogs_, 3);
}

// Unregistering takes out only what registering put in mimeapps.list, and
// leaves no group without keys behind.
TEST_F(XdgTest, UnregisteringLeavesNoEmptyGroups) {
  const QString list = root_.filePath("home/config/mimeapps.list");
  {
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The starting list blocks the program's own entry and holds an unrelated line for text/plain.
    // At the end the first must be gone together with its group, while the second must be
    // unchanged.
    file.write(
        "[Added Associations]\ntext/plain=keep.desktop;\n\n"
        "[Removed Associations]\napplication/x-folion-document=folion.document-open.desktop;\n");
  }
  Start(program_);
  component_->RegisterAssociation(component_->associations.Get(0));
  ASSERT_TRUE(component_->AllRegistered());
  component_->UnregisterAssociation(component_->associations.Get(0));
  TKeyFile mimeapps;
  ASSERT_TRUE(mimeapps.Load(list));
  EXPECT_FALSE(mimeapps.HasGroup("Default Applications"));
  EXPECT_FALSE(mimeapps.HasGroup("Removed Associations"));
  EXPECT_EQ(mimeapps.Keys("Added Associations"), QStringList({"text/plain"}));
  EXPECT_EQ(mimeapps.List("Added Associations", "text/plain"), QStringList({"keep.desktop"}));
}

// The program's package installs its type, icon and desktop entry for every
// user; the file classes a user sees are the system's and their own
// together, so that installation counts as registered, before and after the
// user picks the installed entry as the default.
TEST_F(XdgTest, AnInstallationForEveryoneCountsAsRegistered) {
  const QString system = root_.filePath("system");
  // The new folder stands before /usr/share, because earlier folders in this list take precedence.
  qputenv("XDG_DATA_DIRS", QFile::encodeName(system + ":/usr/share"));
  // The installed entry runs "folion" from the path, as a package's does.
  const QByteArray path = qgetenv("PATH");
  // SetUp does not save PATH, so this test puts it back itself. The guard also runs when a failing
  // ASSERT leaves the test early.
  const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
  // The program's folder comes first so that a bare "folion" resolves to it; the old path follows
  // so that the tools are still found.
  qputenv("PATH", QFile::encodeName(QFileInfo(program_).absolutePath()) + ":" + path);
  ASSERT_TRUE(QDir().mkpath(system + "/mime/packages"));
  ASSERT_TRUE(QFile::copy(FOLION_DATA_DIR "/folion.xml", system + "/mime/packages/folion.xml"));
  // The tool takes the mime folder, not the packages folder in it, and compiles what lies in
  // packages.
  ASSERT_EQ(QProcess::execute("update-mime-database", {system + "/mime"}), 0);
  ASSERT_TRUE(QDir().mkpath(system + "/icons/hicolor/48x48/mimetypes"));
  ASSERT_TRUE(
      QFile::copy(FOLION_DATA_BUILD_DIR "/icons/application-x-folion-document-48.png",
                  system + "/icons/hicolor/48x48/mimetypes/application-x-folion-document.png"));
  TKeyFile entry;
  ASSERT_TRUE(entry.Load(FOLION_DATA_BUILD_DIR "/folion.desktop"));
  // Only the loaded copy is changed and then saved under the system folder, so the built entry
  // stays as it is for other tests.
  entry.SetValue("Desktop Entry", "Exec", "folion %f");
  ASSERT_TRUE(QDir().mkpath(system + "/applications"));
  ASSERT_TRUE(entry.Save(system + "/applications/folion.desktop"));
  // Writes the cache that links types to entries; through it the entry becomes the default
  // although no mimeapps.list names it.
  ASSERT_EQ(QProcess::execute("update-desktop-database", {system + "/applications"}), 0);
  ASSERT_EQ(QueryDefault(), "folion.desktop");

  Start(program_);
  EXPECT_TRUE(component_->AllRegistered());
  component_->Loaded();
  EXPECT_EQ(dialogs_, 0);
  // Nothing was written to the user's folders.
  EXPECT_FALSE(QDir(DataHome() + "/mime/packages").exists());

  // Now the same entry is the user's explicit choice, recorded in their own configuration; that
  // must not make the installation look foreign.
  Run("xdg-mime", {"default", "folion.desktop", kType});
  Start(program_);
  EXPECT_TRUE(component_->AllRegistered());

  // Another program started from elsewhere is not the installed one.
  const QString other = root_.filePath("elsewhere/folion");
  MakeProgram(other);
  // The file name is "folion" again, but the entry's command still resolves through PATH to the
  // first program, so the comparison has to be made on whole paths and not on names.
  Start(other);
  EXPECT_FALSE(component_->AllRegistered());
}

// The change is made behind the component's back, and the same component notices it without a new
// Start, so its answer has to come from the current state of the desktop's files.
TEST_F(XdgTest, AnotherDefaultApplicationEndsTheRegistration) {
  Start(program_);
  component_->RegisterAssociation(component_->associations.Get(0));
  ASSERT_TRUE(component_->AllRegistered());
  ChooseOtherDefault();
  EXPECT_FALSE(component_->AllRegistered());
  ASSERT_TRUE(registry_->OpenKeyReadOnly("Folion.Document\\shell\\open\\command"));
  // The command key follows whichever entry is the default and is given in registry form: an Exec
  // of /tmp/x/other-editor %U reads as "/tmp/x/other-editor" "%1".
  EXPECT_EQ(registry_->ReadDefault(), "\"" + OtherEditor() + "\" \"%1\"");
  registry_->CloseKey();

  tick_ = true;
  component_->Loaded();
  EXPECT_EQ(dialogs_, 1);
  EXPECT_EQ(QueryDefault(), kEntryId);
  EXPECT_TRUE(component_->AllRegistered());
}

// The old program file stays in place, so the registration lapses because the paths differ and not
// because the old program is missing.
TEST_F(XdgTest, AMovedProgramIsRegisteredAnew) {
  Start(program_);
  component_->RegisterAssociation(component_->associations.Get(0));
  const QString moved = root_.filePath("elsewhere/folion-new");
  MakeProgram(moved);
  Start(moved);
  EXPECT_FALSE(component_->AllRegistered());
  tick_ = true;
  component_->Loaded();
  // RegisterAssociation above showed no dialog, so this is the first one counted.
  EXPECT_EQ(dialogs_, 1);
  EXPECT_TRUE(component_->AllRegistered());
  EXPECT_EQ(QueryDefault(), kEntryId);
  TKeyFile entry;
  ASSERT_TRUE(entry.Load(EntryFile()));
  EXPECT_EQ(SplitExec(entry.Value("Desktop Entry", "Exec").value_or("")),
            QStringList({moved, "%f"}));
  ASSERT_TRUE(registry_->OpenKeyReadOnly("Folion.Document\\DefaultIcon"));
  EXPECT_EQ(registry_->ReadDefault(), moved + ",1");
  registry_->CloseKey();
}

// The entry keeps its name and stays the default; only its command changes. The check therefore
// has to read Exec and cannot rely on the entry's name.
TEST_F(XdgTest, AnEditedEntryIsNotBelieved) {
  Start(program_);
  component_->RegisterAssociation(component_->associations.Get(0));
  TKeyFile entry;
  ASSERT_TRUE(entry.Load(EntryFile()));
  entry.SetValue("Desktop Entry", "Exec", "/usr/bin/something-else %f");
  ASSERT_TRUE(entry.Save(EntryFile()));
  EXPECT_FALSE(component_->AllRegistered());
}

TEST_F(XdgTest, ADesktopsOwnDefaultIsReplaced) {
  // Set before Start, which reads it. The first name in the list, in lower case, gives the file
  // test-mimeapps.list, and such a list ranks above the plain mimeapps.list, so a line left there
  // would override the registration.
  qputenv("XDG_CURRENT_DESKTOP", "Test:Other");
  const QString list = root_.filePath("home/config/test-mimeapps.list");
  {
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[Default Applications]\napplication/x-folion-document=other-editor.desktop;\n"
        "text/plain=keep.desktop;\n");
  }
  Start(program_);
  component_->RegisterAssociation(component_->associations.Get(0));
  EXPECT_TRUE(component_->AllRegistered());
  TKeyFile file;
  ASSERT_TRUE(file.Load(list));
  // Asks for the key itself, because an empty list would not show whether the line was removed or
  // only emptied.
  EXPECT_FALSE(file.RawValue("Default Applications", kType).has_value());
  EXPECT_EQ(file.List("Default Applications", "text/plain"), QStringList({"keep.desktop"}));
}

TEST_F(XdgTest, AnotherTypeClaimingTheExtension) {
  Start(program_);
  component_->RegisterAssociation(component_->associations.Get(0));
  const QString packages = DataHome() + "/mime/packages";
  {
    QFile file(packages + "/other.xml");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<?xml version='1.0'?>\n"
        "<mime-info xmlns='http://www.freedesktop.org/standards/shared-mime-info'>\n"
        "  <mime-type type='text/x-other'><glob pattern='*.fld' weight='80'/></mime-type>\n"
        "</mime-info>\n");
  }
  // The package was written without the component, so the database has to be compiled by hand.
  // Weight 80 lies above the standard's default of 50, which lets the other type win *.fld.
  ASSERT_EQ(QProcess::execute("update-mime-database", {DataHome() + "/mime"}), 0);
  EXPECT_FALSE(component_->AllRegistered());
  ASSERT_TRUE(registry_->OpenKeyReadOnly(".fld"));
  // For this foreign type the extension key gives the MIME type name, where the program's own type
  // gives "Folion.Document".
  EXPECT_EQ(registry_->ReadDefault(), "text/x-other");
  registry_->CloseKey();
}

// The layer's key model over the desktop's files.
TEST_F(XdgTest, KeyModel) {
  Start(program_);
  TRegistryLayer& r = *registry_;
  // The layer checks that a command's program exists; the test brings its own.
  const QString editor = root_.filePath("bin/editor");
  MakeProgram(editor);
  const std::string open = "\"" + editor.toStdString() + "\" \"%1\"";
  const std::string print = "\"" + editor.toStdString() + "\" -p \"%1\"";
  struct Write {
    const char* key;
    std::string value;
  } writes[] = {
      {"Txt.File", "Textový soubor"},
      {".ZQX", "Txt.File"},
      {".", "Txt.File"},
      {"Txt.File\\DefaultIcon", "/nonexistent.ico,0"},
      {"Txt.File\\shell\\open\\command", open},
      {"Txt.File\\shell\\print\\command", print},
  };
  // Written in table order: the class comes first, then the extensions that name it, then its icon
  // and commands.
  for (const Write& w : writes) {
    SCOPED_TRACE(w.key);
    ASSERT_TRUE(r.OpenKey(w.key, true));
    r.WriteDefault(QString::fromStdString(w.value));
    r.CloseKey();
  }
  // An empty value means that opening must fail. Key names match without regard to case while
  // values keep theirs, so the key written as .ZQX is found as .zqx and still reads "Txt.File".
  // The doubled backslash makes an empty key part, which names nothing.
  struct Read {
    const char* key;
    std::optional<std::string> value;
  } reads[] = {
      {"txt.file", "Textový soubor"},
      {".zqx", "Txt.File"},
      {".Zqx", "Txt.File"},
      {".", "Txt.File"},
      {"TXT.FILE\\defaulticon", "/nonexistent.ico,0"},
      {"Txt.File\\Shell\\Open\\Command", open},
      {"Txt.File\\shell\\print\\command", print},
      {"Txt.File\\shell\\edit\\command", std::nullopt},
      {"Txt.File\\other", std::nullopt},
      {"Missing.Class", std::nullopt},
      {".nothing-has-this", std::nullopt},
      {"Txt.File\\\\shell", std::nullopt},
  };
  for (const Read& rd : reads) {
    SCOPED_TRACE(rd.key);
    const bool opened = r.OpenKeyReadOnly(rd.key);
    EXPECT_EQ(opened, rd.value.has_value());
    if (opened && rd.value) {
      EXPECT_EQ(r.ReadDefault(), QString::fromStdString(*rd.value));
    }
    // Called after a failed opening too, so closing with no key open has to be harmless.
    r.CloseKey();
  }
  // A file named by the empty extension item ends in a dot.
  EXPECT_EQ(QueryFiletype("odd.", ""), "application/x-txt-file");

  // The keys between have no place for a value.
  ASSERT_TRUE(r.OpenKey("Txt.File\\shell", true));
  EXPECT_THROW(r.WriteDefault("x"), ERegistryException);
  r.CloseKey();
  // Read-only keys refuse writes.
  ASSERT_TRUE(r.OpenKeyReadOnly("Txt.File"));
  EXPECT_THROW(r.WriteDefault("x"), ERegistryException);
  r.CloseKey();

  // Deleting a key takes its subkeys along: the command below print goes here, and the whole class
  // with its open command goes at the next deletion.
  EXPECT_TRUE(r.DeleteKey("txt.file\\shell\\print"));
  EXPECT_FALSE(r.OpenKeyReadOnly("Txt.File\\shell\\print\\command"));
  EXPECT_TRUE(r.DeleteKey("TXT.FILE"));
  EXPECT_FALSE(r.OpenKeyReadOnly("Txt.File"));
  EXPECT_FALSE(r.OpenKeyReadOnly("Txt.File\\shell\\open\\command"));
  // A key that is already gone is reported by the return value, not by an exception.
  EXPECT_FALSE(r.DeleteKey("Txt.File"));
  // Extension keys stay until deleted themselves.
  EXPECT_TRUE(r.OpenKeyReadOnly(".ZQX"));
  r.CloseKey();
  EXPECT_TRUE(r.DeleteKey(".zqx"));
  EXPECT_FALSE(r.OpenKeyReadOnly(".ZQX"));
}

TEST_F(XdgTest, AFolderThatCannotBeWrittenIsAnError) {
  // The applications folder is a file, so no entry can be written there.
  QDir().mkpath(DataHome());
  {
    // A file in the folder's place stops even root, whom permission bits would not hold back.
    QFile blocker(DataHome() + "/applications");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  Start(program_);
  // A plain try block is used because the message is checked as well as the type. FAIL returns
  // from the test when nothing is thrown.
  try {
    component_->RegisterAssociation(component_->associations.Get(0));
    FAIL() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for ''");
  }
  // What was written before the failure stays.
  ASSERT_TRUE(registry_->OpenKeyReadOnly("Folion.Document"));
  EXPECT_EQ(registry_->ReadDefault(), "dokument Folion");
  registry_->CloseKey();
}

// The installed MIME type describes the same type the registration writes.
TEST(DesktopData, MimePackageMatchesTheRegistration) {
  QFile file(QStringLiteral(FOLION_DATA_DIR "/folion.xml"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  QString type, glob, magic;
  // Each match overwrites the last, so with several globs or magic values in the file only the
  // final one would be compared.
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("mime-type")) type = xml.attributes().value("type").toString();
    if (xml.name() == QLatin1String("glob")) glob = xml.attributes().value("pattern").toString();
    if (xml.name() == QLatin1String("match")) magic = xml.attributes().value("value").toString();
  }
  // A syntax error also ends the loop above, so without this check a damaged file would be
  // compared by whatever had been read up to that point.
  ASSERT_FALSE(xml.hasError());
  const auto hints = ShippedClassHints();
  // The comparisons below use the first hint alone; a second shipped class would need a
  // description of its own and a change here.
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(type, hints[0].MimeType);
  EXPECT_EQ(magic, QString::fromLatin1(hints[0].Magic));
  EXPECT_EQ(glob, "*.fld");
}

TEST(DesktopData, DesktopEntryIsValid) {
  if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
    GTEST_SKIP() << "desktop-file-validate is not installed (Debian: desktop-file-utils)";
  }
  QProcess validate;
  validate.start("desktop-file-validate",
                 {QStringLiteral(FOLION_DATA_BUILD_DIR "/folion.desktop")});
  // The exit code means something only once the process has ended.
  ASSERT_TRUE(validate.waitForFinished());
  EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
  TKeyFile entry;
  ASSERT_TRUE(entry.Load(QStringLiteral(FOLION_DATA_BUILD_DIR "/folion.desktop")));
  // Compares the whole list, so an additional type in the built entry fails as well as a missing
  // one.
  EXPECT_EQ(entry.List("Desktop Entry", "MimeType"),
            QStringList({ShippedClassHints()[0].MimeType}));
}

}  // namespace
}  // namespace folion
