// The results panel on its own, over a document it only reads.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>

#include "CodePage1250.h"
#include "FLDocumentObjects.h"
#include "SearchPanel.h"

namespace folion {
namespace {

class SearchPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddPage("Výlety", "Červená", "les\r\nčervená chata");
    AddPage("Výlety", "Modrá", "nic");
    panel = std::make_unique<TSearchPanel>(groups);
    panel->show();
  }
  // Appends a page, to a new group when the name differs from the last one.
  void AddPage(const char* group, const char* name, const char* text) {
    if (groups.Count() == 0 || groups.Get(groups.Count() - 1).Name != Utf8ToCp1250(group)) {
      auto made = std::make_unique<TFLDGroup>();
      made->Name = Utf8ToCp1250(group);
      groups.Add(std::move(made));
    }
    auto page = std::make_unique<TFLDItem>();
    page->Name = Utf8ToCp1250(name);
    page->Text = Utf8ToCp1250(text);
    groups.Get(groups.Count() - 1).Items.Add(std::move(page));
  }
  QStringList Rows() const {
    QStringList rows;
    const auto* model = panel->ResultsList()->model();
    for (int row = 0; row < model->rowCount(); ++row)
      rows << model->index(row, 0).data().toString();
    return rows;
  }

  TFLDGroups groups;
  std::unique_ptr<TSearchPanel> panel;
};

TEST_F(SearchPanelTest, ListsNamesAndLinesAndSaysWhatItFound) {
  panel->SearchEdit()->setText(QStringLiteral("cervena"));
  panel->Finish();
  EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Výlety / Červená (jméno)"),
                                 QStringLiteral("Výlety / Červená, ř. 2: červená chata")}));
  EXPECT_EQ(panel->StatusLabel()->text(), QStringLiteral("2 výskyty na 1 stránce"));

  panel->SearchEdit()->setText(QStringLiteral("zelená"));
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_EQ(panel->StatusLabel()->text(), QStringLiteral("Nenalezeno"));
  // A character no document can hold finds nothing, not the '?' it becomes.
  AddPage("Výlety", "Otazník", "a?b");
  panel->SearchEdit()->setText(QStringLiteral("a日b"));
  EXPECT_TRUE(Rows().isEmpty());
  panel->SearchEdit()->clear();
  EXPECT_EQ(panel->StatusLabel()->text(), QString());
}

// A long notebook is searched in slices: the first comes with the keystroke,
// the rest from the event loop, and together they are all the hits.
TEST_F(SearchPanelTest, ALongSearchShowsItsFirstHitsAtOnceAndTheRestLater) {
  for (int i = 0; i < 4000; ++i)
    AddPage("Mnoho", "Strana", std::string(4096, 'a').append(" hledaný").c_str());
  panel->SetSliceBytes(1 << 20);
  panel->SearchEdit()->setText(QStringLiteral("hledany"));
  const int first = panel->ResultsList()->model()->rowCount();
  EXPECT_GT(first, 0);
  EXPECT_TRUE(panel->Searching());
  EXPECT_TRUE(panel->StatusLabel()->text().startsWith(QStringLiteral("Hledám...")));
  QTRY_VERIFY_WITH_TIMEOUT(!panel->Searching(), 10000);
  EXPECT_EQ(panel->ResultsList()->model()->rowCount(), 4000);
  EXPECT_EQ(panel->StatusLabel()->text(), QStringLiteral("4000 výskytů na 4000 stránkách"));
}

TEST_F(SearchPanelTest, ListsNoMoreThanItsLimitAndSaysSo) {
  panel->SetHitLimit(3);
  panel->SearchEdit()->setText(QStringLiteral("a"));  // 6 hits
  panel->Finish();
  EXPECT_EQ(panel->ResultsList()->model()->rowCount(), 3);
  EXPECT_EQ(panel->StatusLabel()->text(),
            QStringLiteral("Zobrazeno prvních 3 výskytů, další už ne"));
  panel->SearchEdit()->setText(QStringLiteral("chata"));
  panel->Finish();
  EXPECT_EQ(panel->StatusLabel()->text(), QStringLiteral("1 výskyt na 1 stránce"));
  // Exactly as many as the limit is all of them, even found a field a slice.
  panel->SetHitLimit(2);
  panel->SetSliceBytes(1);
  panel->SearchEdit()->setText(QStringLiteral("cervena"));
  panel->Finish();
  EXPECT_EQ(panel->StatusLabel()->text(), QStringLiteral("2 výskyty na 1 stránce"));
}

TEST_F(SearchPanelTest, AChangedTextIsSearchedAgainInItsPlace) {
  panel->SearchEdit()->setText(QStringLiteral("a"));
  panel->Finish();
  const QStringList before = Rows();
  groups.Get(0).Items.Get(1).Text = "a a";
  panel->RecordTextChanged(0, 1);
  const QStringList after = Rows();
  ASSERT_EQ(after.size(), before.size() + 2);
  // The page's hits sit after those of the page before it.
  EXPECT_EQ(after.mid(after.size() - 2),
            (QStringList{QStringLiteral("Výlety / Modrá, ř. 1: a a"),
                         QStringLiteral("Výlety / Modrá, ř. 1: a a")}));
  groups.Get(0).Items.Get(1).Text = "";
  panel->RecordTextChanged(0, 1);
  EXPECT_EQ(Rows(), before);
}

TEST_F(SearchPanelTest, DownEnterAndStepsChooseAHit) {
  panel->SearchEdit()->setText(QStringLiteral("cervena"));
  panel->Finish();
  QSignalSpy chosen(panel.get(), &TSearchPanel::Activated);
  panel->SearchEdit()->setFocus();
  QTest::keyClick(panel->SearchEdit(), Qt::Key_Return);
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen[0][0].value<TSearchHit>().Field, sfName);
  EXPECT_TRUE(panel->Step(+1));
  EXPECT_EQ(chosen.last()[0].value<TSearchHit>().Offset, 5u);
  EXPECT_TRUE(panel->Step(+1));  // wraps to the first
  EXPECT_EQ(chosen.last()[0].value<TSearchHit>().Field, sfName);
  EXPECT_TRUE(panel->Step(-1));
  EXPECT_EQ(chosen.last()[0].value<TSearchHit>().Field, sfText);
  EXPECT_EQ(chosen.last()[1].value<std::size_t>(), 7u);

  panel->SearchEdit()->setText(QStringLiteral("nic takového"));
  EXPECT_FALSE(panel->Step(+1));
}

}  // namespace
}  // namespace folion
