#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "DesktopRegistry.h"
#include "FACheckForm.h"
#include "FileAssociations.h"
#include "MemoryRegistry.h"
#include "ProgramIcons.h"

namespace folion {
namespace {

// The space makes the quoting of the path in a command visible, and the capital letters serve the
// test of exact path comparison.
const QString kExe = QStringLiteral("/opt/Folion App/folion");
const QString kClass = QStringLiteral("Folion.Document");
// The registry matches key names in any letter case and Keys() lists them in lower case, so these
// spellings need not agree with the lists below.
const QString kIconKey = QStringLiteral("Folion.Document\\DefaultIcon");
const QString kCommandKey = QStringLiteral("Folion.Document\\shell\\open\\command");

// Leaves the icon source and the action source at their defaults, which refer to the running
// program, so the icon and the command both contain the path given to Make.
std::unique_ptr<TAssociation> Association(const QString& cls, const QString& description,
                                          const QString& extensions) {
  auto a = std::make_unique<TAssociation>();
  a->ClassName = cls;
  a->Description = description;
  a->Extensions = extensions;
  a->IconIndex = 1;
  auto open = std::make_unique<TAction>();
  open->Name = "open";
  open->Params = "\"%1\"";
  a->Actions.Add(std::move(open));
  return a;
}

class FileAssociationsTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(kExe); }

  // A component as the window configures it, over a registry kept between
  // components, as it is between runs of the program.
  void Make(const QString& exe) {
    // The component takes ownership of the layer it is given, so it gets a forwarder and registry_
    // itself stays with the fixture.
    auto shared = std::make_unique<TSharedRegistry>(registry_);
    component_ = std::make_unique<TFileAssociations>(nullptr, std::move(shared), exe);
    // Each new component starts again from the shipped associations, with the start-up check on.
    // Only what is in the registry survives a call of Make.
    component_->ReadConfiguration(TFileAssociations::ShippedConfiguration());
    component_->SetCheckDialogRunner([this](TCheckForm& form) {
      // Make does not reset the counter, so it adds up over simulated restarts until a test clears
      // it.
      ++dialogs_;
      // Without an answer the dialog counts as cancelled, which applies nothing.
      return answer_ ? answer_(form) : int(QDialog::Rejected);
    });
  }
  // The reference points into the current component and ends with the next Make, so tests call
  // this afresh instead of keeping it.
  const TAssociation& Shipped() { return component_->associations.Get(0); }

  // Hands the calls to a registry that outlives each component.
  class TSharedRegistry final : public TRegistryLayer {
   public:
    explicit TSharedRegistry(TMemoryRegistry& registry) : r_(registry) {}
    bool OpenKey(const QString& key, bool canCreate) override { return r_.OpenKey(key, canCreate); }
    bool OpenKeyReadOnly(const QString& key) override { return r_.OpenKeyReadOnly(key); }
    QString ReadDefault() override { return r_.ReadDefault(); }
    void WriteDefault(const QString& value) override { r_.WriteDefault(value); }
    void CloseKey() override { r_.CloseKey(); }
    bool DeleteKey(const QString& key) override { return r_.DeleteKey(key); }

   private:
    TMemoryRegistry& r_;
  };

  // Declared before component_ and so destroyed after it, because the component's layer holds a
  // reference to this object.
  TMemoryRegistry registry_;
  std::unique_ptr<TFileAssociations> component_;
  // Stays in force across Make until a test replaces it.
  std::function<int(TCheckForm&)> answer_;
  int dialogs_ = 0;
};

// No item is dropped: n spaces give n + 1 items, so "TXT  DOC" with two spaces yields an empty
// item in the middle and an empty text yields one empty item. Letter case is kept as it is.
TEST(SplitExtensions, EverySpaceSeparates) {
  struct Case {
    const char* text;
    QStringList items;
  } cases[] = {
      {"FLD", {"FLD"}},
      {"TXT DOC RTF", {"TXT", "DOC", "RTF"}},
      {"", {""}},
      {"TXT  DOC", {"TXT", "", "DOC"}},
      {" FLD", {"", "FLD"}},
      {"FLD ", {"FLD", ""}},
      {" ", {"", ""}},
      {"txt Doc", {"txt", "Doc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Filled beforehand to show that splitting replaces the content of the list.
    QStringList list{"left over"};
    TFileAssociations::SplitExtensions(c.text, list);
    EXPECT_EQ(list, c.items);
  }
}

// Four values lead to six keys, because opening a key with creation also makes its parents.
// "shell" and "shell\open" therefore exist without a value, which Value reports as nullopt.
TEST_F(FileAssociationsTest, RegisterWritesTheFourKeys) {
  component_->RegisterAssociation(Shipped());
  EXPECT_EQ(registry_.Keys(),
            QStringList({".fld", "folion.document", "folion.document\\defaulticon",
                         "folion.document\\shell", "folion.document\\shell\\open",
                         "folion.document\\shell\\open\\command"}));
  EXPECT_EQ(registry_.Value(kClass), "dokument Folion");
  EXPECT_EQ(registry_.Value(".FLD"), kClass);
  EXPECT_EQ(registry_.Value(kIconKey), IconReference(kExe, 1));
  // The program path is quoted so that its spaces cannot split it.
  EXPECT_EQ(registry_.Value(kCommandKey), "\"" + kExe + "\" \"%1\"");
  // Nothing on the keys between.
  EXPECT_EQ(registry_.Value("Folion.Document\\shell"), std::nullopt);
  EXPECT_EQ(registry_.Value("Folion.Document\\shell\\open"), std::nullopt);
  EXPECT_TRUE(component_->IsRegistered(Shipped()));
}

// The program or file is chosen separately for the icon and for each action, so one association
// can mix the running program with others.
TEST_F(FileAssociationsTest, OtherProgramsAndIconFiles) {
  auto a = Association("Txt.File", "text", "TXT  DOC");
  a->IconSource = asOtherApp;
  a->IconFile = "/icons/text.ico";
  a->IconIndex = -3;
  a->Actions.Get(0).AppSource = asOtherApp;
  a->Actions.Get(0).AppFile = "/usr/bin/ed it";
  // Keeps the default source, so its command names kExe although the "open" action beside it names
  // another program.
  auto print = std::make_unique<TAction>();
  print->Name = "print";
  print->Params = "-p \"%1\"";
  a->Actions.Add(std::move(print));
  component_->RegisterAssociation(*a);
  EXPECT_EQ(registry_.Value("Txt.File\\DefaultIcon"), IconReference("/icons/text.ico", -3));
  EXPECT_EQ(registry_.Value("Txt.File\\shell\\open\\command"), "\"/usr/bin/ed it\" \"%1\"");
  EXPECT_EQ(registry_.Value("Txt.File\\shell\\print\\command"), "\"" + kExe + "\" -p \"%1\"");
  // The empty item between the two spaces is the key "." alone.
  EXPECT_EQ(registry_.Value("."), "Txt.File");
  EXPECT_EQ(registry_.Value(".TXT"), "Txt.File");
  EXPECT_EQ(registry_.Value(".DOC"), "Txt.File");
  EXPECT_TRUE(component_->IsRegistered(*a));
  // The key "." counts like that of any other extension: once it is gone, the association is no
  // longer registered.
  registry_.DeleteKey(".");
  EXPECT_FALSE(component_->IsRegistered(*a));
}

TEST_F(FileAssociationsTest, RegisterOverwritesAndSkipsKeysThatDoNotOpen) {
  // WriteDefault acts on the key opened last, so each pair of calls has to stay in this order.
  registry_.OpenKey(kCommandKey, true);
  registry_.WriteDefault("other.exe %1");
  // A key that cannot be opened is passed over without an error. The extension is missing
  // afterwards, yet the icon and the command that follow it are written.
  registry_.DenyKey(".fld");
  component_->RegisterAssociation(Shipped());
  EXPECT_FALSE(registry_.KeyExists(".FLD"));
  EXPECT_EQ(registry_.Value(kIconKey), IconReference(kExe, 1));
  EXPECT_EQ(registry_.Value(kCommandKey), "\"" + kExe + "\" \"%1\"");
}

// Unlike a key that does not open, a value that cannot be written throws. The checks pin the order
// of writing: description, extensions, icon, commands. A failure at the icon leaves the first two
// in place and no command key, and nothing is rolled back.
TEST_F(FileAssociationsTest, AValueThatCannotBeWrittenEndsRegistration) {
  registry_.DenyWrite(kIconKey);
  try {
    component_->RegisterAssociation(Shipped());
    FAIL() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for ''");
  }
  EXPECT_EQ(registry_.Value(kClass), "dokument Folion");
  EXPECT_EQ(registry_.Value(".FLD"), kClass);
  EXPECT_FALSE(registry_.KeyExists(kCommandKey));
}

// Deleting the class takes its subkeys along, while the extension key goes on naming a class that
// is gone. IsRegistered is false all the same, because the class values it compares are missing.
TEST_F(FileAssociationsTest, UnregisterDeletesTheClassOnly) {
  component_->RegisterAssociation(Shipped());
  component_->UnregisterAssociation(Shipped());
  EXPECT_EQ(registry_.Keys(), QStringList({".fld"}));
  EXPECT_EQ(registry_.Value(".FLD"), kClass);
  EXPECT_FALSE(component_->IsRegistered(Shipped()));
  // Nothing left to delete is no error.
  EXPECT_NO_THROW(component_->UnregisterAssociation(Shipped()));
}

// Each case starts from a full registration and then alters it. Key names match in any letter
// case, but values must be equal to the letter: "folion.document" as the value of the extension
// fails, although the same spelling would do as a key name.
TEST_F(FileAssociationsTest, IsRegisteredComparesEveryValueExactly) {
  const QString command = "\"" + kExe + "\" \"%1\"";
  struct Case {
    const char* name;
    std::function<void(TMemoryRegistry&)> change;
    bool registered;
  } cases[] = {
      {"as written", [](TMemoryRegistry&) {}, true},
      {"key names in other letter case",
       [&](TMemoryRegistry& r) {
         r.DeleteKey(".FLD");
         r.OpenKey(".fld", true);
         r.WriteDefault(kClass);
         r.DeleteKey(kCommandKey);
         r.OpenKey("FOLION.DOCUMENT\\Shell\\Open\\Command", true);
         r.WriteDefault(command);
       },
       true},
      {"extension names the class in other letter case",
       [](TMemoryRegistry& r) {
         r.OpenKey(".FLD", false);
         r.WriteDefault("folion.document");
       },
       false},
      {"extension taken by another class",
       [](TMemoryRegistry& r) {
         r.OpenKey(".FLD", false);
         r.WriteDefault("Other.Document");
       },
       false},
      {"description changed",
       [](TMemoryRegistry& r) {
         r.OpenKey("Folion.Document", false);
         r.WriteDefault("dokument folion");
       },
       false},
      {"icon of another file",
       [](TMemoryRegistry& r) {
         r.OpenKey(kIconKey, false);
         r.WriteDefault("/old/folion,1");
       },
       false},
      {"command without quotes",
       [](TMemoryRegistry& r) {
         r.OpenKey(kCommandKey, false);
         r.WriteDefault(kExe + " \"%1\"");
       },
       false},
      {"class value missing",
       [](TMemoryRegistry& r) {
         // This removes the whole tree. Opening the icon key with creation brings the class key
         // back as its parent, but without a value.
         r.DeleteKey(kClass);
         r.OpenKey(kIconKey, true);
         r.WriteDefault(IconReference(kExe, 1));
         r.OpenKey("Folion.Document\\shell\\open\\command", true);
       },
       false},
      {"command key missing", [](TMemoryRegistry& r) { r.DeleteKey("Folion.Document\\shell"); },
       false},
      {"extension key missing", [](TMemoryRegistry& r) { r.DeleteKey(".FLD"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both keys have to go, as deleting the class alone would leave the extension key from the
    // case before.
    registry_.DeleteKey(kClass);
    registry_.DeleteKey(".FLD");
    component_->RegisterAssociation(Shipped());
    c.change(registry_);
    // A change leaves its last key open; closing it lets IsRegistered begin with no current key.
    registry_.CloseKey();
    EXPECT_EQ(component_->IsRegistered(Shipped()), c.registered);
  }
}

// The icon and the command contain the full program path, so a registration counts only for the
// program at exactly that path. The third path differs from kExe in the case of two letters alone
// and still fails. Going back to kExe succeeds, which shows that the failed checks altered nothing
// in the registry.
TEST_F(FileAssociationsTest, AMovedOrRenamedProgramIsNotRegistered) {
  component_->RegisterAssociation(Shipped());
  for (const QString& exe :
       {QStringLiteral("/usr/bin/folion"), QStringLiteral("/opt/Folion App/folion2"),
        QStringLiteral("/opt/folion app/folion")}) {
    SCOPED_TRACE(exe.toStdString());
    Make(exe);
    EXPECT_FALSE(component_->IsRegistered(Shipped()));
  }
  Make(kExe);
  EXPECT_TRUE(component_->IsRegistered(Shipped()));
}

// One registered association out of two is not enough, whichever of them it is. An empty list
// counts as fully registered, and this is what keeps start-up quiet when there is nothing to ask
// about.
TEST_F(FileAssociationsTest, AllRegisteredNeedsEveryAssociation) {
  auto& list = component_->associations;
  list.Add(Association("Second.Document", "druhý", "SND"));
  EXPECT_FALSE(component_->AllRegistered());
  component_->RegisterAssociation(list.Get(1));
  EXPECT_FALSE(component_->AllRegistered());
  component_->RegisterAssociation(list.Get(0));
  EXPECT_TRUE(component_->AllRegistered());
  component_->UnregisterAssociation(list.Get(1));
  EXPECT_FALSE(component_->AllRegistered());
  list.Clear();
  EXPECT_TRUE(component_->AllRegistered());
}

TEST_F(FileAssociationsTest, DialogShowsTheAssociations) {
  // The three rows differ on purpose: the first is registered, the second has an icon file that
  // does not exist, and the third has a letter outside ASCII in its extension.
  auto& list = component_->associations;
  list.Add(Association("Txt.File", "Textový soubor", "txt doc rtf"));
  list.Get(1).IconSource = asOtherApp;
  list.Get(1).IconFile = "/nonexistent/icon.ico";
  list.Add(Association("Czech.File", "české", "čsv x-1"));
  component_->RegisterAssociation(list.Get(0));
  // The title the component captured, not the one the window shows later.
  QGuiApplication::setApplicationDisplayName("plan - Folion");
  answer_ = [](TCheckForm& form) {
    EXPECT_EQ(form.windowTitle(), "Asociace typů souborů");
    // The prompts must say "Folion" and not "plan - Folion", although the display name was changed
    // after the component was made.
    EXPECT_EQ(
        form.PromptLabel1->text(),
        "Aplikace Folion zjistila, že někreré typy souborů nejsou k ní asociovány. To znamená, že "
        "je například nemůžete otvírat z Průzkumníku dvojklikem myší.");
    EXPECT_EQ(form.PromptLabel2->text(),
              "Zašktrtněte typy souborů, které chcete asociovat s aplikací Folion.");
    EXPECT_TRUE(form.TestAssocCheck->isChecked());
    // Captions are the extensions in upper case, but only the letters a to z change: "čsv x-1"
    // becomes "čSV X-1". The box of a row starts ticked only if its association is registered.
    const struct {
      const char* caption;
      const char* description;
      Qt::CheckState check;
    } rows[] = {{"FLD", "dokument Folion", Qt::Checked},
                {"TXT DOC RTF", "Textový soubor", Qt::Unchecked},
                {"čSV X-1", "české", Qt::Unchecked}};
    EXPECT_EQ(form.AssocView->topLevelItemCount(), 3);
    // ASSERT cannot be used in a lambda that returns a value, so the loop bound guards against
    // missing rows, as the test of the size does for the images.
    for (int i = 0; i < 3 && i < form.AssocView->topLevelItemCount(); ++i) {
      SCOPED_TRACE(i);
      const QTreeWidgetItem* row = form.AssocView->topLevelItem(i);
      EXPECT_EQ(row->text(0), rows[i].caption);
      EXPECT_EQ(row->text(1), rows[i].description);
      EXPECT_EQ(row->checkState(0), rows[i].check);
    }
    // Row 1's icon cannot be had; it gets a blank and row 2 keeps its own.
    EXPECT_EQ(form.ImageList.size(), 3);
    if (form.ImageList.size() == 3) {
      // Both sides are converted first, because images in different pixel formats do not compare
      // equal.
      const QImage document = ProgramSmallIcon(piDocument).convertToFormat(QImage::Format_ARGB32);
      EXPECT_EQ(form.ImageList[0].convertToFormat(QImage::Format_ARGB32), document);
      EXPECT_EQ(form.ImageList[1].size(), QSize(16, 16));
      // In this format 0 means alpha zero, a fully transparent pixel.
      EXPECT_EQ(form.ImageList[1].convertToFormat(QImage::Format_ARGB32).pixel(8, 8), 0u);
      EXPECT_EQ(form.ImageList[2].convertToFormat(QImage::Format_ARGB32), document);
    }
    return int(QDialog::Rejected);
  };
  component_->ShowCheckDialog();
  // The display name belongs to the whole process and feeds the dialog texts, so it is put back
  // for the tests that follow.
  QGuiApplication::setApplicationDisplayName("Folion");
  EXPECT_EQ(dialogs_, 1);
}

// OK applies two things, the ticks to the registry and the lower box to CheckOnAppStart, while
// Storno applies neither. In the first Storno case the row is ticked and the box cleared, yet the
// type stays unregistered and the check stays on.
TEST_F(FileAssociationsTest, OnlyOkAppliesTheDialog) {
  struct Case {
    const char* name;
    bool registeredBefore;
    bool checkBefore;
    bool tickRow;
    bool tickCheck;
    int result;
    bool registeredAfter;
    bool checkAfter;
  } cases[] = {
      {"OK registers a ticked row", false, true, true, true, QDialog::Accepted, true, true},
      {"OK unregisters an unticked row", true, true, false, true, QDialog::Accepted, false, true},
      {"OK turns the start-up check off", true, true, true, false, QDialog::Accepted, true, false},
      {"OK turns it back on", true, false, true, true, QDialog::Accepted, true, true},
      {"Storno changes nothing", false, true, true, false, QDialog::Rejected, false, true},
      {"Storno keeps a registration", true, false, false, true, QDialog::Rejected, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one registry, so each begins without a registration. The extension key may
    // remain, as it does not make the type registered by itself.
    component_->UnregisterAssociation(Shipped());
    if (c.registeredBefore) component_->RegisterAssociation(Shipped());
    component_->CheckOnAppStart = c.checkBefore;
    answer_ = [&c](TCheckForm& form) {
      form.AssocView->topLevelItem(0)->setCheckState(0, c.tickRow ? Qt::Checked : Qt::Unchecked);
      form.TestAssocCheck->setChecked(c.tickCheck);
      return c.result;
    };
    component_->ShowCheckDialog();
    EXPECT_EQ(component_->IsRegistered(Shipped()), c.registeredAfter);
    EXPECT_EQ(component_->CheckOnAppStart, c.checkAfter);
  }
  // An unticked row leaves the extension naming the class.
  EXPECT_EQ(registry_.Value(".FLD"), kClass);
}

// The boxes as the user ticks them: the mouse on a row's box, Space on the
// current row, then the OK button.
TEST_F(FileAssociationsTest, TheUsersTicksAreApplied) {
  // The reference into the component holds for the whole test, because Make is not called again.
  auto& list = component_->associations;
  list.Add(Association("Second.Document", "druhý", "SND"));
  // Row 0 now starts ticked and row 1 unticked, so toggling each once swaps the two registrations.
  component_->RegisterAssociation(list.Get(0));
  answer_ = [](TCheckForm& form) {
    // exec() returns only when the dialog closes, so the input is queued here first and delivered
    // from within its event loop.
    QTimer::singleShot(0, &form, [&form] {
      QApplication::setActiveWindow(&form);
      EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
      QTreeWidget* view = form.AssocView;
      // The first row's box, left of its icon.
      const QRect first = view->visualItemRect(view->topLevelItem(0));
      // Asks the style where it draws the box, since the offset within a row differs between
      // styles. The style needs the row rectangle and the check indicator feature to work it out.
      QStyleOptionViewItem option;
      option.initFrom(view);
      option.rect = first;
      option.features = QStyleOptionViewItem::HasCheckIndicator;
      const QRect box =
          view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
      // The mouse goes to the viewport, as item rectangles are in its coordinates, while the key
      // below goes to the view itself.
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
      // Space toggles the current row, so row 1 has to be made current before the key is sent.
      view->setCurrentItem(view->topLevelItem(1));
      QTest::keyClick(view, Qt::Key_Space);
      QTest::mouseClick(form.OkBtn, Qt::LeftButton);
    });
    return form.exec();
  };
  component_->ShowCheckDialog();
  EXPECT_FALSE(component_->IsRegistered(list.Get(0)));
  EXPECT_TRUE(component_->IsRegistered(list.Get(1)));
}

// Rows are applied from top to bottom and the start-up check after them. The refused icon in row 0
// throws out of ShowCheckDialog, so its description is already written, row 1 is never reached,
// and CheckOnAppStart stays on although the box was cleared.
TEST_F(FileAssociationsTest, AWriteFailureStopsApplyingTheDialog) {
  auto& list = component_->associations;
  list.Add(Association("Second.Document", "druhý", "SND"));
  registry_.DenyWrite(kIconKey);
  component_->CheckOnAppStart = true;
  answer_ = [](TCheckForm& form) {
    form.AssocView->topLevelItem(0)->setCheckState(0, Qt::Checked);
    form.AssocView->topLevelItem(1)->setCheckState(0, Qt::Checked);
    form.TestAssocCheck->setChecked(false);
    return int(QDialog::Accepted);
  };
  EXPECT_THROW(component_->ShowCheckDialog(), ERegistryException);
  EXPECT_EQ(registry_.Value(kClass), "dokument Folion");
  EXPECT_FALSE(registry_.KeyExists("Second.Document"));
  EXPECT_TRUE(component_->CheckOnAppStart);
}

TEST_F(FileAssociationsTest, EmptyCollection) {
  component_->associations.Clear();
  component_->CheckOnAppStart = false;
  answer_ = [](TCheckForm& form) {
    EXPECT_EQ(form.AssocView->topLevelItemCount(), 0);
    form.TestAssocCheck->setChecked(true);
    return int(QDialog::Accepted);
  };
  component_->ShowCheckDialog();
  EXPECT_TRUE(component_->CheckOnAppStart);
  EXPECT_TRUE(registry_.Keys().isEmpty());
  // The check is on by now, but an empty list has nothing missing, so the count stays at the one
  // dialog opened above.
  component_->Loaded();
  EXPECT_EQ(dialogs_, 1);
}

// Loaded opens the dialog only if the check is on and an association is missing. With no answer
// set each dialog is cancelled, so it cannot register anything behind the test's back.
TEST_F(FileAssociationsTest, StartUpCheck) {
  struct Case {
    const char* name;
    bool check;
    bool registered;
    int dialogs;
  } cases[] = {
      {"check on, missing", true, false, 1},
      {"check on, registered", true, true, 0},
      {"check off, missing", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    component_->UnregisterAssociation(Shipped());
    if (c.registered) component_->RegisterAssociation(Shipped());
    component_->CheckOnAppStart = c.check;
    // Cleared in each pass, so the expected numbers are per case and not running totals.
    dialogs_ = 0;
    component_->Loaded();
    EXPECT_EQ(dialogs_, c.dialogs);
  }
}

// Each Make stands for a new start and turns the check on again from the shipped configuration, so
// a quiet start is due to the registration alone. The counts are running totals: 1, 2 and 3 for
// the starts that ask, still 3 for the quiet one, and 4 after the move.
TEST_F(FileAssociationsTest, CheckStaysOnUntilTheTypeIsRegistered) {
  // A row left unticked with the check on: the next start asks again.
  answer_ = [](TCheckForm&) { return int(QDialog::Accepted); };
  component_->Loaded();
  EXPECT_EQ(dialogs_, 1);
  answer_ = [](TCheckForm& form) {
    form.AssocView->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    return int(QDialog::Accepted);
  };
  Make(kExe);
  component_->Loaded();
  EXPECT_EQ(dialogs_, 2);
  // Ticked and confirmed: the next start is quiet, until the program moves.
  answer_ = [](TCheckForm& form) {
    form.AssocView->topLevelItem(0)->setCheckState(0, Qt::Checked);
    return int(QDialog::Accepted);
  };
  Make(kExe);
  component_->Loaded();
  EXPECT_EQ(dialogs_, 3);
  Make(kExe);
  component_->Loaded();
  EXPECT_EQ(dialogs_, 3);
  Make("/home/u/folion");
  // From the new path the old icon and command no longer match, so the row starts unticked.
  // Confirming it overwrites both values with the new path, as the last two checks show.
  answer_ = [](TCheckForm& form) {
    EXPECT_EQ(form.AssocView->topLevelItem(0)->checkState(0), Qt::Unchecked);
    form.AssocView->topLevelItem(0)->setCheckState(0, Qt::Checked);
    return int(QDialog::Accepted);
  };
  component_->Loaded();
  EXPECT_EQ(dialogs_, 4);
  EXPECT_EQ(registry_.Value(kIconKey), IconReference("/home/u/folion", 1));
  EXPECT_EQ(registry_.Value(kCommandKey), "\"/home/u/folion\" \"%1\"");
}

TEST(CheckForm, LayoutAndTexts) {
  TCheckForm form;
  EXPECT_EQ(form.windowTitle(), "Asociace typů souborů");
  EXPECT_EQ(form.size(), QSize(336, 264));
  // Equal limits mean that the user cannot resize the dialog, which its fixed control positions
  // rely on.
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_EQ(form.font().family(), "Tahoma");
  EXPECT_EQ(form.font().pointSize(), 8);
  // A zero size means "as wide and high as its text": only the position binds.
  const struct {
    const char* name;
    QWidget* widget;
    QRect geometry;
    // Left as {} this is a null string, meaning "do not compare"; isNull below tells it from a
    // text that is really empty.
    QString text;
  } controls[] = {
      {"PromptLabel1", form.PromptLabel1, {8, 8, 321, 41}, {}},
      {"PromptLabel2", form.PromptLabel2, {8, 56, 321, 33}, {}},
      {"Label3", form.Label3, {8, 88, 0, 0}, "&Typy souborů:"},
      {"AssocView", form.AssocView, {8, 104, 321, 97}, {}},
      {"OkBtn", form.OkBtn, {176, 232, 75, 25}, "OK"},
      {"CancelBtn", form.CancelBtn, {256, 232, 75, 25}, "Storno"},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.widget->objectName(), c.name);
    // A rectangle of zero width counts as empty, as {8, 88, 0, 0} does for Label3.
    if (c.geometry.isEmpty()) {
      EXPECT_EQ(c.widget->pos(), c.geometry.topLeft());
    } else {
      EXPECT_EQ(c.widget->geometry(), c.geometry);
    }
    if (auto* label = qobject_cast<QLabel*>(c.widget); label && !c.text.isNull()) {
      EXPECT_EQ(label->text(), c.text);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) {
      EXPECT_EQ(button->text(), c.text);
    }
  }
  EXPECT_TRUE(form.PromptLabel1->wordWrap());
  EXPECT_TRUE(form.PromptLabel2->wordWrap());
  // At least its 201 pixels; wider only where the font needs it.
  EXPECT_EQ(form.TestAssocCheck->pos(), QPoint(8, 208));
  EXPECT_GE(form.TestAssocCheck->width(), 201);
  EXPECT_EQ(form.TestAssocCheck->height(), 17);
  EXPECT_EQ(form.TestAssocCheck->text(), "&Provádět test asociace typů souborů");
  // Enter presses the default button, so only OK may be the default.
  EXPECT_TRUE(form.OkBtn->isDefault());
  EXPECT_FALSE(form.CancelBtn->isDefault());

  ASSERT_EQ(form.AssocView->columnCount(), 2);
  const QTreeWidgetItem* header = form.AssocView->headerItem();
  EXPECT_EQ(header->text(0), "Přípony");
  EXPECT_EQ(header->text(1), "Popis");
  EXPECT_EQ(form.AssocView->columnWidth(0), 118);
  EXPECT_EQ(form.AssocView->columnWidth(1), 199);
  EXPECT_EQ(form.AssocView->iconSize(), QSize(16, 16));
  EXPECT_FALSE(form.AssocView->isSortingEnabled());

  // Centred on the screen.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The length is the horizontal plus the vertical distance. A limit of 2 allows one pixel each
  // way, which halving odd sizes can cost.
  EXPECT_LE((form.geometry().center() - screen.center()).manhattanLength(), 2);
}

// The prompts get the lines their texts need in the font in use (a wider
// face, a larger screen scale), and nothing below them is covered.
TEST(CheckForm, PromptsGetTheLinesTheirTextsNeed) {
  const struct {
    const char* name;
    int pixelSize;  // 0: the design's font
  } fonts[] = {{"the design's font", 0}, {"a font twice as large", 22}};
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.name);
    TCheckForm form;
    form.PromptLabel1->setText(
        "Aplikace Folion zjistila, že někreré typy souborů nejsou k ní asociovány. To znamená, "
        "že je například nemůžete otvírat z Průzkumníku dvojklikem myší.");
    form.PromptLabel2->setText(
        "Zašktrtněte typy souborů, které chcete asociovat s aplikací Folion.");
    if (f.pixelSize > 0) {
      QFont large = form.font();
      large.setPixelSize(f.pixelSize);
      form.setFont(large);
    }
    form.show();
    for (QLabel* prompt : {form.PromptLabel1, form.PromptLabel2}) {
      SCOPED_TRACE(prompt->objectName().toStdString());
      EXPECT_GE(prompt->height(), prompt->heightForWidth(prompt->width()));
    }
    EXPECT_GE(form.PromptLabel2->y(), form.PromptLabel1->geometry().bottom());
    EXPECT_GE(form.AssocView->y(), form.PromptLabel2->geometry().bottom());
    EXPECT_GE(form.TestAssocCheck->y(), form.AssocView->geometry().bottom());
    EXPECT_GE(form.TestAssocCheck->height(), form.TestAssocCheck->sizeHint().height());
    EXPECT_GE(form.OkBtn->y(), form.TestAssocCheck->geometry().bottom());
    EXPECT_TRUE(form.rect().contains(form.OkBtn->geometry()));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.width(), 336);
  }
}

// The dialog as the user meets it: shown modally, answered with the mouse and
// the keyboard.
TEST(CheckForm, ButtonsAndKeysCloseIt) {
  // The two keys are sent to the list, which has the focus, and must take effect on the dialog
  // from there.
  struct Case {
    const char* name;
    std::function<void(TCheckForm&)> close;
    int result;
  } cases[] = {
      {"OK button", [](TCheckForm& f) { QTest::mouseClick(f.OkBtn, Qt::LeftButton); },
       QDialog::Accepted},
      {"Enter", [](TCheckForm& f) { QTest::keyClick(f.AssocView, Qt::Key_Return); },
       QDialog::Accepted},
      {"Storno button", [](TCheckForm& f) { QTest::mouseClick(f.CancelBtn, Qt::LeftButton); },
       QDialog::Rejected},
      {"Esc", [](TCheckForm& f) { QTest::keyClick(f.AssocView, Qt::Key_Escape); },
       QDialog::Rejected},
      {"close box", [](TCheckForm& f) { f.close(); }, QDialog::Rejected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCheckForm form;
    bool focused = false;
    // Queued before exec(), which blocks until the dialog closes. The locals captured by reference
    // outlive the call, since exec() returns within this pass.
    QTimer::singleShot(0, &form, [&] {
      // Recorded before the dialog closes and checked after exec(), so it also proves that the
      // timer ran.
      focused = form.focusWidget() == form.AssocView;
      c.close(form);
    });
    EXPECT_EQ(form.exec(), c.result);
    EXPECT_TRUE(focused);
  }
}

TEST(CheckForm, TabOrderAndAccelerator) {
  TCheckForm form;
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // The first entry checks where the focus starts, and the repeated list at the end checks that
  // Tab wraps round.
  QWidget* expected[] = {form.AssocView, form.TestAssocCheck, form.OkBtn, form.CancelBtn,
                         form.AssocView};
  for (QWidget* w : expected) {
    EXPECT_EQ(QApplication::focusWidget(), w);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(form.Label3->buddy(), form.AssocView);
  // Moves the focus off the list, so that Alt+T has something to do. T is the letter marked in
  // "&Typy souborů:", and a label passes its shortcut on to its buddy.
  form.OkBtn->setFocus();
  QTest::keyClick(&form, Qt::Key_T, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), form.AssocView);
}

// Other tests pair row i with association i, so rows have to keep the order in which they were
// added. Sorting upwards would put AAA first and sorting downwards would put it last, so checking
// the first and the last row rules out both.
TEST(CheckForm, HeaderClicksDoNotSort) {
  TCheckForm form;
  // The view owns items created with it as parent, so they need no delete.
  for (const char* ext : {"ZZZ", "AAA", "MMM"}) new QTreeWidgetItem(form.AssocView, {ext, "x"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QHeaderView* header = form.AssocView->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
  EXPECT_EQ(form.AssocView->topLevelItem(0)->text(0), "ZZZ");
  EXPECT_EQ(form.AssocView->topLevelItem(2)->text(0), "MMM");
}

}  // namespace
}  // namespace folion
