#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include "QtPrompts.h"
#include "ScriptedPrompts.h"

namespace folion {
namespace {

// Acts on the modal dialog that the next call opens, once it runs.
template <class TDialog>
void WhenShown(std::function<void(TDialog&)> act) {
  // A zero timer fires once an event loop runs, and here that is the modal loop of the prompt that
  // follows. So the order is fixed: WhenShown first, the prompt second, and one WhenShown for each
  // dialog. The lambda holds its own copy of act, because this function has returned long before
  // the timer fires.
  QTimer::singleShot(0, [act] {
    // The cast gives null both when no modal dialog is open and when the open one is of another
    // class; the code below treats the two alike, except that there is something to close in the
    // second case.
    auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "no dialog of the expected kind";
      // An unexpected dialog has to be closed here, since nobody else will do it: the prompt would
      // stay in its modal loop and the test run would hang instead of failing.
      if (QWidget* other = QApplication::activeModalWidget()) other->close();
      return;
    }
    act(*dialog);
  });
}

TEST(QtPrompts, TheQuestionHasItsTextsButtonsAndAnswers) {
  struct TCase {
    const char* Name;
    QMessageBox::StandardButton Press;  // NoButton: the box is closed
    TPrompts::TAnswer Answer;
  };
  const TCase cases[] = {{"yes", QMessageBox::Yes, TPrompts::paYes},
                         {"no", QMessageBox::No, TPrompts::paNo},
                         {"cancel", QMessageBox::Cancel, TPrompts::paCancel},
                         {"closed", QMessageBox::NoButton, TPrompts::paCancel}};
  TQtPrompts prompts;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The expectations inside the callback count only if it ran. Had the prompt returned without
    // opening a dialog, none of them would have been checked, and this flag is what makes the test
    // fail then.
    bool seen = false;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
      seen = true;
      EXPECT_EQ(box.windowTitle(), QStringLiteral("Folion"));
      EXPECT_EQ(box.text(), QStringLiteral("Uložit změny v souboru \"<b>plán</b>\"?"));
      // A name that looks like markup shows as it is.
      EXPECT_EQ(box.textFormat(), Qt::PlainText);
      EXPECT_EQ(box.icon(), QMessageBox::Question);
      EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::Yes));
      // Closing the box presses no button. QMessageBox then reports its escape button, which is
      // Cancel when the box has one, so the "closed" case expects the same paCancel as the
      // "cancel" case.
      if (c.Press == QMessageBox::NoButton)
        box.close();
      else
        box.button(c.Press)->click();
    });
    EXPECT_EQ(prompts.AskYesNoCancel(nullptr, QStringLiteral("Folion"),
                                     QStringLiteral("Uložit změny v souboru \"<b>plán</b>\"?")),
              c.Answer);
    EXPECT_TRUE(seen);
  }
}

TEST(QtPrompts, AQuestionsDefaultButtonIsTheOneAsked) {
  const struct {
    TPrompts::TAnswer Default;
    QMessageBox::StandardButton Button;
  } cases[] = {{TPrompts::paYes, QMessageBox::Yes},
               {TPrompts::paNo, QMessageBox::No},
               {TPrompts::paCancel, QMessageBox::Cancel}};
  TQtPrompts prompts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Default);
    bool seen = false;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
      seen = true;
      EXPECT_EQ(box.defaultButton(), box.button(c.Button));
      // Enter answers with it.
      QTest::keyClick(&box, Qt::Key_Return);
    });
    const TPrompts::TAnswer answer = prompts.AskYesNoCancel(
        nullptr, QStringLiteral("Folion"), QStringLiteral("Přepsat ho?"), c.Default);
    EXPECT_TRUE(seen);
    EXPECT_EQ(answer, c.Default);
  }
}

TEST(QtPrompts, AQuestionBeforeItsWindowShowsIsCentredOnTheScreen) {
  // The window at the start: placed, sized, not shown yet.
  QWidget window;
  // The window sits in the screen's corner so that the two expected centres lie far apart. On a
  // free area of 1920 by 1080 the screen's centre is (959, 539) and the window's about (299, 199),
  // a Manhattan distance of 1000 against the 40 allowed below.
  window.setGeometry(0, 0, 600, 400);
  const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
  TQtPrompts prompts;
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "window shown" : "window not shown yet");
    if (shown) window.show();
    QPoint centre;
    // Serves both boxes of a pass. The error box has an Ok button and is closed by it; the
    // question has none, so Cancel is clicked there. The position is read before the click, while
    // the box is still shown.
    const auto measure = [&](QMessageBox& box) {
      centre = box.frameGeometry().center();
      box.button(box.standardButtons() & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::Cancel)
          ->click();
    };
    // Has to be computed after show(), because the frame geometry includes the title bar and
    // borders that the window system adds to a shown window.
    const QPoint expected = shown ? window.frameGeometry().center() : screenCentre;
    WhenShown<QMessageBox>(measure);
    prompts.AskYesNoCancel(&window, QStringLiteral("Folion"), QStringLiteral("Obnovit je?"));
    // The Manhattan length adds the horizontal and the vertical distance, so a box that is off by
    // (15, -20) counts as 35 and passes, while one off by (30, 20) counts as 50 and fails.
    EXPECT_LE((centre - expected).manhattanLength(), 40) << centre.x() << "," << centre.y();
    WhenShown<QMessageBox>(measure);
    prompts.ShowError(&window, QStringLiteral("Folion"), QStringLiteral("Chyba."));
    EXPECT_LE((centre - expected).manhattanLength(), 40) << centre.x() << "," << centre.y();
  }
}

TEST(QtPrompts, TheListDialogGivesTheChosenRow) {
  struct TCase {
    const char* Name;
    QStringList Rows;
    // Row numbers count from 0, as in the answer. Any row but 0 is set by the callback before it
    // presses Ok.
    int Pick;  // -1: Storno
    std::optional<int> Answer;
  };
  const TCase cases[] = {
      {"the first row is chosen at the start", {"a", "b"}, 0, 0},
      {"another row", {"a", "b", "c"}, 2, 2},
      {"Storno", {"a"}, -1, std::nullopt},
      {"nothing to choose", {}, -1, std::nullopt},
  };
  TQtPrompts prompts;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bool seen = false;
    WhenShown<QDialog>([&](QDialog& dialog) {
      seen = true;
      EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Předchozí verze"));
      auto* list = dialog.findChild<QListWidget*>();
      auto* buttons = dialog.findChild<QDialogButtonBox*>();
      ASSERT_NE(list, nullptr);
      ASSERT_NE(buttons, nullptr);
      EXPECT_EQ(list->count(), c.Rows.size());
      EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Otevřít"));
      // With no rows there is nothing that Ok could answer, so it has to be disabled; the "nothing
      // to choose" case leaves by Storno and gets no value.
      EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->isEnabled(), !c.Rows.isEmpty());
      EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Storno"));
      if (c.Pick < 0) {
        buttons->button(QDialogButtonBox::Cancel)->click();
        return;
      }
      // Row 0 is not set here. The first case therefore gets the answer 0 only if the dialog
      // itself starts with its first row chosen.
      if (c.Pick > 0) list->setCurrentRow(c.Pick);
      buttons->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(prompts.ChooseFromList(nullptr, QStringLiteral("Předchozí verze"),
                                     QStringLiteral("Verze:"), c.Rows),
              c.Answer);
    EXPECT_TRUE(seen);
  }
}

TEST(QtPrompts, TheErrorBoxHasTheErrorIconAndOnlyOk) {
  // The caption is the application title, made from the document's name; a
  // name holding Qt's modified mark "[*]" shows as it is.
  for (const QString& caption :
       {QStringLiteral("plán - Folion"), QStringLiteral("plán [*] - Folion")}) {
    SCOPED_TRACE(caption.toStdString());
    TQtPrompts prompts;
    bool seen = false;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
      seen = true;
      // The window handle carries the title after Qt has processed the "[*]" mark. windowTitle()
      // would give back the string as it was set, so a caption that loses its mark on the screen
      // would still compare equal there.
      ASSERT_NE(box.windowHandle(), nullptr);
      EXPECT_EQ(box.windowHandle()->title(), caption);
      // The entity belongs to the message and has to stay as four characters. Read as rich text it
      // would be drawn as a single less-than sign, so the text is checked together with the plain
      // text format.
      EXPECT_EQ(box.text(), QStringLiteral("Soubor \"a&lt;b.fld\" má chybný formát."));
      EXPECT_EQ(box.textFormat(), Qt::PlainText);
      EXPECT_EQ(box.icon(), QMessageBox::Critical);
      EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
      box.button(QMessageBox::Ok)->click();
    });
    prompts.ShowError(nullptr, caption, QStringLiteral("Soubor \"a&lt;b.fld\" má chybný formát."));
    EXPECT_TRUE(seen);
  }
}

// Gives each test a fresh, empty folder, which QTemporaryDir removes with its contents when the
// fixture is destroyed. SetUp ends a test whose folder could not be made, because the tests below
// build their dialog state and file names from its path.
class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QTemporaryDir dir_;
};

TEST_F(FileDialogs, BothOpenWhereTheyWereWithTheFiltersAndTheName) {
  const QStringList filters = {QStringLiteral("dokumenty Folionu (*.fld)"),
                               QStringLiteral("dokumenty Tessaru (*.tsd)"),
                               QStringLiteral("všechny soubory (*.*)")};
  EXPECT_EQ(FileDialogFilters(), filters);
  TQtPrompts prompts;
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    // FilterIndex counts from 1, while the list of filters counts from 0: the 2 here has to select
    // filters[1], the "*.tsd" entry.
    TFileDialogState state{dir_.path(), 2};
    bool seen = false;
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
      seen = true;
      EXPECT_EQ(dialog.acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      EXPECT_EQ(dialog.nameFilters(), filters);
      EXPECT_EQ(dialog.selectedNameFilter(), filters[1]);
      // The default suffix stays "fld" although the dialog opens with the "*.tsd" filter, so it
      // does not follow the chosen filter.
      EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("fld"));
      EXPECT_EQ(dialog.directory().path(), dir_.path());
      // With this option off, Qt asks before the save dialog accepts the name of an existing file.
      EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
      dialog.reject();
    });
    const auto chosen = save ? prompts.SaveFileName(nullptr, state, QStringLiteral("plán.fld"))
                             : prompts.OpenFileName(nullptr, state, QStringLiteral("plán.fld"));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(chosen.has_value());
    // Cancelling keeps the state.
    EXPECT_EQ(state.InitialDir, dir_.path());
    EXPECT_EQ(state.FilterIndex, 2);
  }
}

TEST_F(FileDialogs, SaveAppendsTheDefaultExtensionAndKeepsTheChosenFilter) {
  TQtPrompts prompts;
  TFileDialogState state{dir_.path(), 1};
  WhenShown<QFileDialog>([](QFileDialog& dialog) {
    dialog.selectNameFilter(QStringLiteral("všechny soubory (*.*)"));
    dialog.selectFile(QStringLiteral("plán"));  // typed without an extension
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Save)->click();
  });
  const auto chosen = prompts.SaveFileName(nullptr, state, QStringLiteral("(beze jména)"));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, dir_.filePath(QStringLiteral("plán.fld")));
  EXPECT_EQ(state.FilterIndex, 3);
  // The folder is the commands' to set.
  EXPECT_EQ(state.InitialDir, dir_.path());
}

#ifdef Q_OS_LINUX
// The dialogs' icons and types come from names only: guessing a type from
// the contents would read a special file (as root, /proc/kmsg blocks) and
// freeze the program. The kernel reports every open of a file in the folder.
TEST_F(FileDialogs, NeitherDialogReadsAListedFileToShowItsIconOrType) {
  const QString listed = dir_.filePath(QStringLiteral("obsah"));  // no extension
  QFile file(listed);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("%PDF-1.4\n");
  file.close();
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(dir_.path()).constData(), IN_OPEN), 0);
  const auto opened = [watch] {
    QStringList names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0) names << QString::fromLocal8Bit(event->name);
        at += sizeof(inotify_event) + event->len;
      }
    return names;
  };
  const QString control = dir_.filePath(QStringLiteral("kontrola.fld"));
  {
    QFile made(control);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
  }
  (void)opened();  // what making it reported
  TQtPrompts prompts;
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    QStringList seen;
    TFileDialogState state{dir_.path(), 3};
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
      auto* model = dialog.findChild<QFileSystemModel*>();
      ASSERT_NE(model, nullptr);
      const QModelIndex row = model->index(listed);
      EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(row.parent()) > 0; }));
      // What the list and its type column show, and the provider's answers.
      model->data(row, Qt::DecorationRole);
      model->data(row.siblingAtColumn(2), Qt::DisplayRole);
      ASSERT_NE(dialog.iconProvider(), nullptr);
      EXPECT_FALSE(dialog.iconProvider()->icon(QFileInfo(listed)).isNull());
      EXPECT_FALSE(dialog.iconProvider()->type(QFileInfo(listed)).isEmpty());
      // A positive control: once the open of a file of the test's own is
      // reported, every open before it has been too, and the watch works.
      QFile probe(control);
      ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
      probe.close();
      EXPECT_TRUE(QTest::qWaitFor([&] {
        seen << opened();
        return seen.contains(QStringLiteral("kontrola.fld"));
      }));
      dialog.reject();
    });
    if (save) {
      prompts.SaveFileName(nullptr, state, QStringLiteral("plán.fld"));
    } else {
      prompts.OpenFileName(nullptr, state, QStringLiteral("plán.fld"));
    }
    seen << opened();
    EXPECT_TRUE(seen.contains(QStringLiteral("kontrola.fld")));
    EXPECT_FALSE(seen.contains(QStringLiteral("obsah")));
  }
  close(watch);
}
#endif

// "*.*" is every file: one without an extension too, in both dialogs, whether
// the filter is the one they open with or the one the user picks.
TEST_F(FileDialogs, AllFilesListsFilesWithoutAnExtensionToo) {
  // Opening for writing creates the files, empty; each is closed when its QFile goes out of scope
  // at the end of the pass.
  for (const char* name : {"notes", "a.fld", "b.tsd"}) {
    QFile file(dir_.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const QStringList every = {QStringLiteral("a.fld"), QStringLiteral("b.tsd"),
                             QStringLiteral("notes")};
  const QStringList folion = {QStringLiteral("a.fld")};
  struct TCase {
    const char* Name;
    bool Save;
    int FilterIndex;  // the dialog opens with it
    QString Pick;     // typed in the name field and confirmed; empty: cancelled
    QString Chosen;
  };
  // "notes" exists as typed, so open returns it unchanged, while "a" does not exist and becomes
  // "a.fld". Save adds the suffix to "notes" although a file of that name is there. The result
  // "notes.fld" is a new name, so no overwrite question gets in the way.
  const TCase cases[] = {
      {"open with all files", false, 3, QStringLiteral("b.tsd"), QStringLiteral("b.tsd")},
      {"open a file without an extension", false, 3, QStringLiteral("notes"),
       QStringLiteral("notes")},
      {"open a document named without its extension", false, 1, QStringLiteral("a"),
       QStringLiteral("a.fld")},
      {"open with Folion documents", false, 1, QString(), QString()},
      {"save with all files", true, 3, QStringLiteral("notes"), QStringLiteral("notes.fld")},
      {"save with Folion documents", true, 1, QString(), QString()},
  };
  TQtPrompts prompts;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFileDialogState state{dir_.path(), c.FilterIndex};
    bool seen = false;
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
      seen = true;
      auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
      auto* filter = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      ASSERT_NE(list, nullptr);
      ASSERT_NE(filter, nullptr);
      // Reads the names from the list view's own model below its root, which is what the user sees
      // after filtering. Sorting makes the comparison independent of the order in which the list
      // shows them.
      const auto shown = [list] {
        QStringList names;
        const QModelIndex folder = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(folder); ++row)
          names << list->model()->index(row, 0, folder).data().toString();
        names.sort();
        return names;
      };
      // The folder loads in the background; whichever filter is shown first,
      // the other one and back again are shown once it has loaded.
      const bool all = c.FilterIndex == 3;
      // Works the combo box by keyboard as a user does: End goes to the last filter, all files,
      // and Home to the first, Folion documents. Setting the index from code would not emit the
      // activated signal, which QComboBox sends for a user's choice.
      const auto pick = [filter](bool everyFile) {
        filter->setFocus();
        QTest::keyClick(filter, everyFile ? Qt::Key_End : Qt::Key_Home);
      };
      EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == (all ? every : folion); }, 5000))
          << shown().join(u',').toStdString();
      // With FilterIndex 1 the lists seen are folion, every, folion; with 3 they are every,
      // folion, every. Ending on the filter it began with also matters for the check after the
      // call that FilterIndex is unchanged.
      pick(!all);
      EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == (all ? folion : every); }, 5000))
          << shown().join(u',').toStdString();
      pick(all);
      EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == (all ? every : folion); }, 5000))
          << shown().join(u',').toStdString();
      if (c.Pick.isEmpty()) {
        dialog.reject();
        return;
      }
      dialog.selectFile(c.Pick);
      auto* buttons = dialog.findChild<QDialogButtonBox*>();
      ASSERT_NE(buttons, nullptr);
      buttons->button(c.Save ? QDialogButtonBox::Save : QDialogButtonBox::Open)->click();
      // The click closes the dialog if the name was accepted. If it is still visible, the name was
      // refused, and the dialog has to be rejected so that the call returns and the failure is
      // reported.
      if (dialog.isVisible()) {
        ADD_FAILURE() << "the dialog did not take the name";
        dialog.reject();
      }
    });
    const auto chosen = c.Save ? prompts.SaveFileName(nullptr, state, QString())
                               : prompts.OpenFileName(nullptr, state, QString());
    EXPECT_TRUE(seen);
    if (c.Chosen.isEmpty()) {
      EXPECT_FALSE(chosen.has_value());
    } else {
      ASSERT_TRUE(chosen.has_value());
      EXPECT_EQ(*chosen, dir_.filePath(c.Chosen));
    }
    EXPECT_EQ(state.FilterIndex, c.FilterIndex);
  }
}

// Opening a name that is no file says so and keeps the dialog open.
TEST_F(FileDialogs, OpenSaysWhenTheNamedFileIsNotThere) {
  TQtPrompts prompts;
  TFileDialogState state{dir_.path(), 3};
  QString warning;
  bool stayedOpen = false;
  WhenShown<QFileDialog>([&](QFileDialog& dialog) {
    dialog.selectFile(QStringLiteral("chybí"));
    // Queued before the click, because the warning opens inside it, in a second modal loop on top
    // of the file dialog. The timer fires in that inner loop, where the active modal widget is the
    // message box.
    WhenShown<QMessageBox>([&](QMessageBox& box) {
      warning = box.text();
      box.close();
    });
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
    // The click returns after the warning has been closed, so at this point the file dialog shows
    // whether it survived the refused name.
    stayedOpen = dialog.isVisible();
    dialog.reject();
  });
  EXPECT_FALSE(prompts.OpenFileName(nullptr, state, QString()).has_value());
  EXPECT_TRUE(warning.startsWith(QStringLiteral("chybí\n"))) << warning.toStdString();
  EXPECT_TRUE(stayedOpen);
}

// The colour control of the font dialog: the combo box its "Barva:" label
// names.
QComboBox* ColorBox(QFontDialog& dialog) {
  // The label's buddy leads to the control, so the search does not depend on where in the dialog
  // the combo box lies. The result is null if no label has this text or its buddy is not a combo
  // box; both callers check for that.
  for (auto* label : dialog.findChildren<QLabel*>())
    if (label->text() == QStringLiteral("Barva:")) return qobject_cast<QComboBox*>(label->buddy());
  return nullptr;
}

QStringList ItemTexts(const QComboBox& box) {
  QStringList texts;
  for (int i = 0; i < box.count(); ++i) texts << box.itemText(i);
  return texts;
}

TEST(QtPrompts, TheFontDialogOffersTheColoursAmongTheEffects) {
  const QStringList standard = {QStringLiteral("Černá"),           QStringLiteral("Kaštanová"),
                                QStringLiteral("Zelená"),          QStringLiteral("Olivová"),
                                QStringLiteral("Námořnická modř"), QStringLiteral("Fialová"),
                                QStringLiteral("Šedozelená"),      QStringLiteral("Šedá"),
                                QStringLiteral("Stříbrná"),        QStringLiteral("Červená"),
                                QStringLiteral("Limetková"),       QStringLiteral("Žlutá"),
                                QStringLiteral("Modrá"),           QStringLiteral("Fuchsiová"),
                                QStringLiteral("Azurová"),         QStringLiteral("Bílá")};
  // An invalid QColor as the initial colour stands for the system's text colour. This is the
  // colour the dialog then has to show, taken from the palette at run time because it depends on
  // the desktop's settings.
  const QColor system = QApplication::palette().color(QPalette::Active, QPalette::Text);
  struct TCase {
    const char* Name;
    QColor Initial;
    QStringList Items;
    int Current;
    QColor Shown;
  };
  // The system's text colour shows as its entry; black here, as a rule.
  const bool systemIsBlack = system == QColor(Qt::black);
  // The sixteen standard colours take the indexes 0 to 15, so the extra entry "Vlastní" lands at
  // 16. QColor(0, 0, 0x80) is the standard entry 4 and needs no extra one; 0x12, 0x34, 0x56 is not
  // among them and does.
  const TCase cases[] = {
      {"a colour of the sixteen", QColor(0, 0, 0x80), standard, 4, QColor(0, 0, 0x80)},
      {"another colour", QColor(0x12, 0x34, 0x56), standard + QStringList{"Vlastní"}, 16,
       QColor(0x12, 0x34, 0x56)},
      {"the system colour", QColor(), systemIsBlack ? standard : standard + QStringList{"Vlastní"},
       systemIsBlack ? 0 : 16, system},
  };
  TQtPrompts prompts;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bool seen = false;
    WhenShown<QFontDialog>([&](QFontDialog& dialog) {
      seen = true;
      QComboBox* box = ColorBox(dialog);
      if (box == nullptr) {
        ADD_FAILURE() << "no colour control";
        dialog.reject();
        return;
      }
      // In the effects box, with the strike-out and underline boxes.
      const auto effects = box->parentWidget()->findChildren<QCheckBox*>();
      EXPECT_EQ(effects.size(), 2);
      EXPECT_EQ(ItemTexts(*box), c.Items);
      EXPECT_EQ(box->currentIndex(), c.Current);
      EXPECT_EQ(box->currentData().value<QColor>(), c.Shown);
      // The sample shows it, and follows the choice.
      QLineEdit* sample = nullptr;
      // Tells the sample from the dialog's other line edits by its parent: it is the one that lies
      // directly in a group box.
      for (auto* edit : dialog.findChildren<QLineEdit*>())
        if (qobject_cast<QGroupBox*>(edit->parentWidget()) != nullptr) sample = edit;
      if (sample != nullptr) {
        EXPECT_EQ(sample->palette().color(QPalette::Text), c.Shown);
        box->setCurrentIndex(box->findText(QStringLiteral("Zelená")));
        EXPECT_EQ(sample->palette().color(QPalette::Text), QColor(0, 0x80, 0));
      } else {
        ADD_FAILURE() << "no sample";
      }
      dialog.reject();
    });
    // The callback has just changed the colour to "Zelená", yet a rejected dialog returns no
    // choice at all. The empty last argument means that nothing is to be called on Apply.
    EXPECT_FALSE(prompts.ChooseFont(nullptr, {QFont(), c.Initial}, {}).has_value());
    EXPECT_TRUE(seen);
  }
}

// The layout's font in pixels, as the box is given it.
QFont PixelFont(const char* family, bool bold = false, bool italic = false) {
  QFont font(QString::fromLatin1(family));
  font.setStyleHint(QFont::TypeWriter);
  // A font sized in pixels reports -1 as its point size, so the tests cannot compare points with
  // this font directly.
  font.setPixelSize(13);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

TEST(QtPrompts, TheFontDialogOpensOnTheFontTheBoxShowsAndOkUnchangedKeepsIt) {
  QFont points(QStringLiteral("DejaVu Sans Mono"));
  points.setPointSize(11);
  struct TCase {
    const char* Name;
    QFont Font;
  };
  const TCase cases[] = {
      {"a family the system substitutes", PixelFont("Courier New")},
      {"substituted, bold and italic", PixelFont("Courier New", true, true)},
      {"an installed family in points", points},
  };
  TQtPrompts prompts;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // QFontInfo tells what the system really uses for the font: the substitute's family where
    // "Courier New" is missing, and a true point size even for a font set in pixels. The dialog
    // has to open on these values.
    const QFontInfo shown(c.Font);
    WhenShown<QFontDialog>([&](QFontDialog& dialog) {
      const QFont current = dialog.currentFont();
      EXPECT_EQ(current.family(), shown.family());
      EXPECT_EQ(current.pointSize(), shown.pointSize());
      EXPECT_EQ(current.bold(), shown.bold());
      EXPECT_EQ(current.italic(), shown.italic());
      // The dialog's own sample is in what the box shows.
      EXPECT_EQ(QFontInfo(current).family(), shown.family());
      dialog.accept();
    });
    const auto chosen = prompts.ChooseFont(nullptr, {c.Font, QColor()}, {});
    ASSERT_TRUE(chosen.has_value());
    // The dialog worked with the substituted font in points, but Ok without a change must return
    // the font asked for. Otherwise opening and confirming would be enough to replace "Courier
    // New" at 13 pixels by whatever this system has instead.
    EXPECT_EQ(chosen->Font, c.Font);
    EXPECT_EQ(chosen->Font.family(), c.Font.family());
  }
}

TEST(QtPrompts, TheFontDialogChangesOnlyWhatTheUserChanged) {
  const QFont box = PixelFont("Courier New");
  // The new family has to differ from the one "Courier New" resolves to. If they were the same,
  // setting it would change nothing in the dialog and the "another family" case would test
  // nothing.
  const QString other = QFontInfo(box).family() == QStringLiteral("DejaVu Sans")
                            ? QStringLiteral("DejaVu Serif")
                            : QStringLiteral("DejaVu Sans");
  struct TCase {
    const char* Name;
    std::function<void(QFontDialog&)> Change;
    std::function<void(const QFont&)> Check;
  };
  // A new size replaces the 13 pixels by 16 points but keeps the family asked for. A new family is
  // taken as chosen. Underlining touches neither, so the size must still read 13 pixels and not
  // its equivalent in points.
  const TCase cases[] = {
      {"the size",
       [](QFontDialog& dialog) {
         QFont font = dialog.currentFont();
         font.setPointSize(16);
         dialog.setCurrentFont(font);
       },
       [&box](const QFont& font) {
         EXPECT_EQ(font.family(), box.family());  // the name asked for stays
         EXPECT_EQ(font.pointSize(), 16);
       }},
      {"another family",
       [&other](QFontDialog& dialog) {
         QFont font = dialog.currentFont();
         font.setFamily(other);
         dialog.setCurrentFont(font);
       },
       [&other](const QFont& font) { EXPECT_EQ(font.family(), other); }},
      {"underline",
       [](QFontDialog& dialog) {
         QFont font = dialog.currentFont();
         font.setUnderline(true);
         dialog.setCurrentFont(font);
       },
       [&box](const QFont& font) {
         EXPECT_EQ(font.family(), box.family());
         EXPECT_EQ(font.pixelSize(), 13);
         EXPECT_TRUE(font.underline());
       }},
  };
  TQtPrompts prompts;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // setCurrentFont stands in for the user's clicks in the dialog's lists. Each change starts
    // from the font the dialog shows, so what it does not set stays as the dialog opened.
    WhenShown<QFontDialog>([&c](QFontDialog& dialog) {
      c.Change(dialog);
      dialog.accept();
    });
    const auto chosen = prompts.ChooseFont(nullptr, {box, QColor()}, {});
    ASSERT_TRUE(chosen.has_value());
    c.Check(chosen->Font);
  }
}

TEST(QtPrompts, TheFontDialogAppliesOnApplyAndReturnsOnlyOnOk) {
  const QFont initialFont(QStringLiteral("DejaVu Sans Mono"), 10);
  struct TCase {
    const char* Name;
    QColor Initial;
    QString Pick;  // the colour entry chosen; empty: left as it opened
    bool Ok;
    QColor Chosen;
  };
  // The "left as it was" cases guard the round trip of the colour: an invalid QColor has to come
  // back invalid, not as the text colour shown for it, and a colour outside the sixteen has to
  // come back exactly.
  const TCase cases[] = {
      {"a colour, confirmed", QColor(), QStringLiteral("Červená"), true, QColor(0xFF, 0, 0)},
      {"a colour, applied and cancelled", QColor(), QStringLiteral("Azurová"), false,
       QColor(0, 0xFF, 0xFF)},
      {"the system colour left as it was", QColor(), QString(), true, QColor()},
      {"another colour left as it was", QColor(0x12, 0x34, 0x56), QString(), true,
       QColor(0x12, 0x34, 0x56)},
      {"from another colour to one of the sixteen", QColor(0x12, 0x34, 0x56),
       QStringLiteral("Bílá"), true, QColor(0xFF, 0xFF, 0xFF)},
  };
  TQtPrompts prompts;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TFontChoice> applied;
    WhenShown<QFontDialog>([&c](QFontDialog& dialog) {
      auto* buttons = dialog.findChild<QDialogButtonBox*>();
      QComboBox* box = ColorBox(dialog);
      QPushButton* apply = buttons != nullptr ? buttons->button(QDialogButtonBox::Apply) : nullptr;
      if (apply == nullptr || box == nullptr) {
        ADD_FAILURE() << "no Apply button or no colour control";
        dialog.reject();
        return;
      }
      QFont bigger = dialog.currentFont();
      bigger.setPointSize(14);
      bigger.setUnderline(true);
      dialog.setCurrentFont(bigger);
      if (!c.Pick.isEmpty()) box->setCurrentIndex(box->findText(c.Pick));
      // Apply passes the current choice to the callback and leaves the dialog open, so the same
      // choice can afterwards be confirmed or cancelled.
      apply->click();
      if (c.Ok)
        dialog.accept();
      else
        dialog.reject();
    });
    const auto chosen =
        prompts.ChooseFont(nullptr, {initialFont, c.Initial},
                           [&applied](const TFontChoice& choice) { applied.push_back(choice); });
    // Exactly one call, from the click on Apply: neither Ok nor Cancel may call the callback
    // again. A mismatch ends the test here, before applied[0] is read from a list that may be
    // empty.
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].Font.pointSize(), 14);
    EXPECT_TRUE(applied[0].Font.underline());
    EXPECT_EQ(applied[0].Color, c.Chosen);
    // Cancelling after Apply returns no value, although the applied choice was already handed over
    // through the callback.
    EXPECT_EQ(chosen.has_value(), c.Ok);
    if (chosen) {
      EXPECT_EQ(chosen->Font.pointSize(), 14);
      EXPECT_TRUE(chosen->Font.underline());
      EXPECT_EQ(chosen->Color, c.Chosen);
    }
  }
}

}  // namespace
}  // namespace folion
