#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <new>

#include "DocumentEditor.h"
#include "WindowFixture.h"

namespace folion::testing {
namespace {

// An injected failure: the next edit the editing layer applies fails as if
// memory ran out while its observers were told.
class TFailingObserver final : public TEditObserver {
 public:
  bool Armed = false;
  void Applied(const TEdit&) override {
    if (!Armed) return;
    Armed = false;
    throw std::bad_alloc();
  }
};

using CommandBoundary = TWindowTest;

// Typing reaches the document through a signal connection of the text box;
// what fails there is shown in the error box and stays out of Qt's signal
// code, and the window goes on working.
TEST_F(CommandBoundary, AFailingTextEditIsShownAndTheWindowGoesOn) {
  TMainForm& window = Start();
  Show();
  TFailingObserver failing;
  EditingOf(window).AddObserver(failing);
  auto* box = qobject_cast<QPlainTextEdit*>(Part<QPlainTextEdit>(window, "PageText"));
  ASSERT_NE(box, nullptr);
  box->setFocus();

  failing.Armed = true;
  // Not from an event: only the connection itself stands between the
  // exception and the caller.
  box->insertPlainText(QStringLiteral("x"));
  ASSERT_EQ(prompts_->Errors.size(), 1u);
  EXPECT_EQ(prompts_->Errors[0].Text, QStringLiteral("Out of memory."));
  EXPECT_FALSE(EditingOf(window).Busy());

  // Typing goes on reaching the document, and a command still runs.
  box->insertPlainText(QStringLiteral("y"));
  const TAppDocument& document = DocumentOf(window);
  const TFLDGroup& group = document.Groups.Get(document.CurrentGroup);
  const std::string& text =
      document.CurrentItem == -1 ? group.Text : group.Items.Get(document.CurrentItem).Text;
  EXPECT_NE(text.find('y'), std::string::npos) << text;
  const int groups = static_cast<int>(document.Groups.Count());
  Click(Command("NewGroupItem"));
  EXPECT_EQ(document.Groups.Count(), groups + 1);
  EXPECT_EQ(TreeGroups(), DocumentGroups());
  EXPECT_EQ(prompts_->Errors.size(), 1u);
  EditingOf(window).RemoveObserver(failing);
}

}  // namespace
}  // namespace folion::testing
