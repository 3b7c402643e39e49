#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "QtPrompts.h"
#include "ScriptedPrompts.h"

namespace folion {
namespace {

// Acts on the modal dialog that the next call opens, once it runs.
template <class TDialog>
void WhenShown(std::function<void(TDialog&)> act) {
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "no dialog of the expected kind";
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

TEST(QtPrompts, TheErrorBoxHasTheErrorIconAndOnlyOk) {
  TQtPrompts prompts;
  bool seen = false;
  WhenShown<QMessageBox>([&](QMessageBox& box) {
    seen = true;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("plán - Folion"));
    EXPECT_EQ(box.text(), QStringLiteral("Soubor \"a&lt;b.fld\" má chybný formát."));
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
    box.button(QMessageBox::Ok)->click();
  });
  prompts.ShowError(nullptr, QStringLiteral("plán - Folion"),
                    QStringLiteral("Soubor \"a&lt;b.fld\" má chybný formát."));
  EXPECT_TRUE(seen);
}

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
    TFileDialogState state{dir_.path(), 2};
    bool seen = false;
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
      seen = true;
      EXPECT_EQ(dialog.acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      EXPECT_EQ(dialog.nameFilters(), filters);
      EXPECT_EQ(dialog.selectedNameFilter(), filters[1]);
      EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("fld"));
      EXPECT_EQ(dialog.directory().path(), dir_.path());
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

// "*.*" is every file: one without an extension too, in both dialogs, whether
// the filter is the one they open with or the one the user picks.
TEST_F(FileDialogs, AllFilesListsFilesWithoutAnExtensionToo) {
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
  const TCase cases[] = {
      {"open with all files", false, 3, QStringLiteral("b.tsd"), QStringLiteral("b.tsd")},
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
      const auto pick = [filter](bool everyFile) {
        filter->setFocus();
        QTest::keyClick(filter, everyFile ? Qt::Key_End : Qt::Key_Home);
      };
      EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == (all ? every : folion); }, 5000))
          << shown().join(u',').toStdString();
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

TEST(QtPrompts, TheFontDialogAppliesOnApplyAndReturnsOnlyOnOk) {
  TQtPrompts prompts;
  const QFont initial(QStringLiteral("DejaVu Sans Mono"), 10);
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "ok" : "cancel");
    std::vector<QFont> applied;
    WhenShown<QFontDialog>([ok](QFontDialog& dialog) {
      auto* buttons = dialog.findChild<QDialogButtonBox*>();
      ASSERT_NE(buttons, nullptr);
      QPushButton* apply = buttons->button(QDialogButtonBox::Apply);
      ASSERT_NE(apply, nullptr);
      QFont bigger = dialog.currentFont();
      bigger.setPointSize(14);
      dialog.setCurrentFont(bigger);
      apply->click();
      if (ok)
        dialog.accept();
      else
        dialog.reject();
    });
    const auto chosen = prompts.ChooseFont(
        nullptr, initial, [&applied](const QFont& font) { applied.push_back(font); });
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].pointSize(), 14);
    EXPECT_EQ(chosen.has_value(), ok);
    if (chosen) {
      EXPECT_EQ(chosen->pointSize(), 14);
    }
  }
}

}  // namespace
}  // namespace folion
