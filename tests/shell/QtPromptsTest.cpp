#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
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
