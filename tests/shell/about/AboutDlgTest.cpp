#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "AboutConfig.h"
#include "AboutDlg.h"

namespace folion {
namespace {

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

QColor Colour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

// Runs inspect on the About box once it is shown, then closes it with close.
void WhenShown(const std::function<void(TAboutDlg&)>& inspect,
               const std::function<void(TAboutDlg&)>& close) {
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<TAboutDlg*>(QApplication::activeModalWidget());
    if (!dialog) {
      ADD_FAILURE() << "no About box";
      return;
    }
    inspect(*dialog);
    close(*dialog);
  });
}

void PressOk(TAboutDlg& dialog) { QTest::mouseClick(dialog.OKBtn, Qt::LeftButton); }

TEST(ShowAboutDlg, ShortWithoutAdditionalText) {
  bool seen = false;
  WhenShown(
      [&](TAboutDlg& d) {
        seen = true;
        EXPECT_EQ(d.windowTitle(), "O aplikaci");
        EXPECT_EQ(d.size(), QSize(296, 184));
        EXPECT_EQ(d.OKBtn->geometry(), QRect(212, 150, 75, 25));
        EXPECT_EQ(d.Bevel2->y(), 138);
        EXPECT_EQ(d.Panel1->height(), 66);
        // The additional box stays where it was, out of sight.
        EXPECT_EQ(d.AdditionalMemo->geometry(), QRect(32, 84, 241, 105));
        EXPECT_FALSE(d.AdditionalMemo->isVisibleTo(&d));
        EXPECT_FALSE(d.Label4->isVisibleTo(&d));
        EXPECT_TRUE(d.EmailLabel->isVisibleTo(&d));
        EXPECT_EQ(d.NameLabel->text(), "Folion");
        EXPECT_TRUE(d.NameLabel->font().bold());
        EXPECT_EQ(d.VersionLabel->text(), "Verze 1.10");
        EXPECT_LT(d.NameLabel->y(), d.VersionLabel->y());
        EXPECT_EQ(d.CopyrightLabel->text(), "© Someone");
        EXPECT_EQ(d.EmailLabel->text(), "a@example.com");
        EXPECT_EQ(d.WWWLabel->text(), "https://example.org/x");
        EXPECT_TRUE(d.EmailLabel->font().underline());
        EXPECT_EQ(Colour(d.EmailLabel), kBlue);
        EXPECT_EQ(Colour(d.WWWLabel), kBlue);
      },
      PressOk);
  EXPECT_TRUE(ShowAboutDlg(nullptr, "Folion", "1.10", "© Someone", "", "a@example.com", "https://example.org/x"));
  EXPECT_TRUE(seen);
}

TEST(ShowAboutDlg, FullWithAdditionalText) {
  QString text;
  for (int i = 0; i < 40; ++i) text += QStringLiteral("Řádek %1\n").arg(i);
  bool seen = false;
  WhenShown(
      [&](TAboutDlg& d) {
        seen = true;
        EXPECT_EQ(d.size(), QSize(296, 320));
        EXPECT_EQ(d.OKBtn->geometry(), QRect(212, 286, 75, 25));
        EXPECT_EQ(d.Panel1->height(), 202);
        EXPECT_EQ(d.AdditionalMemo->toPlainText(), text);
        EXPECT_TRUE(d.AdditionalMemo->isReadOnly());
        EXPECT_TRUE(d.AdditionalMemo->isVisibleTo(&d));
        EXPECT_LE(d.AdditionalMemo->geometry().bottom(), d.Panel1->height());
        EXPECT_TRUE(d.AdditionalMemo->verticalScrollBar()->isVisibleTo(&d));
        EXPECT_GT(d.AdditionalMemo->verticalScrollBar()->maximum(), 0);
      },
      PressOk);
  EXPECT_TRUE(ShowAboutDlg(nullptr, "P", "2", "c", text, "e", "w"));
  EXPECT_TRUE(seen);
}

TEST(ShowAboutDlg, OnlyTheCloseBoxGivesFalse) {
  struct Case {
    const char* name;
    std::function<void(TAboutDlg&)> close;
    bool result;
  } cases[] = {
      {"OK button", PressOk, true},
      {"Enter", [](TAboutDlg& d) { QTest::keyClick(&d, Qt::Key_Return); }, true},
      {"Esc", [](TAboutDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, true},
      {"close box", [](TAboutDlg& d) { d.close(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WhenShown([](TAboutDlg&) {}, c.close);
    EXPECT_EQ(ShowAboutDlg(nullptr, "P", "1", "c", "", "e", "w"), c.result);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST(ShowAboutDlg, TheProgramsBoxShowsTheBuildsValues) {
  bool seen = false;
  WhenShown(
      [&](TAboutDlg& d) {
        seen = true;
        EXPECT_EQ(d.height(), 184);
        EXPECT_EQ(d.NameLabel->text(), "Folion");
        EXPECT_EQ(d.VersionLabel->text(), "Verze 1.10");
        EXPECT_EQ(d.CopyrightLabel->text(), QString::fromUtf8(kAboutCopyright));
        EXPECT_EQ(d.EmailLabel->text(), QString::fromUtf8(kAboutEmail));
        EXPECT_EQ(d.WWWLabel->text(), QString::fromUtf8(kAboutWeb));
        EXPECT_FALSE(d.EmailLabel->text().isEmpty());
        EXPECT_FALSE(d.WWWLabel->text().isEmpty());
      },
      PressOk);
  ShowAboutDlg(nullptr);
  EXPECT_TRUE(seen);
}

class AboutDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_.SetUrlOpener([this](const QUrl& url) { opened_.append(url); });
    dialog_.EmailLabel->setText("info@example.com");
    dialog_.EmailLabel->adjustSize();
    dialog_.WWWLabel->setText("https://www.example.com/folion");
    dialog_.WWWLabel->adjustSize();
    dialog_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
  }
  // The mouse over the middle of w.
  void MoveTo(QWidget* w) { QTest::mouseMove(w, w->rect().center()); }

  TAboutDlg dialog_;
  QList<QUrl> opened_;
};

TEST_F(AboutDlgTest, TheLinkUnderTheMouseIsRed) {
  struct Step {
    const char* over;
    QWidget* widget;
    QColor email;
    QColor web;
  } steps[] = {
      {"e-mail link", dialog_.EmailLabel, kRed, kBlue},
      {"web link", dialog_.WWWLabel, kBlue, kRed},
      {"E-mail: label", dialog_.Label1, kBlue, kBlue},
      {"web link again", dialog_.WWWLabel, kBlue, kRed},
      {"Kontakt: has no handler", dialog_.Label3, kBlue, kRed},
      {"e-mail link again", dialog_.EmailLabel, kRed, kBlue},
      {"the OK button", dialog_.OKBtn, kBlue, kBlue},
      {"e-mail link once more", dialog_.EmailLabel, kRed, kBlue},
      {"the name", dialog_.NameLabel, kBlue, kBlue},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.over);
    MoveTo(s.widget);
    EXPECT_EQ(Colour(dialog_.EmailLabel), s.email);
    EXPECT_EQ(Colour(dialog_.WWWLabel), s.web);
  }
  // An empty spot of the grey panel, and of the dialog itself.
  MoveTo(dialog_.EmailLabel);
  QTest::mouseMove(dialog_.Panel1, QPoint(280, 10));
  EXPECT_EQ(Colour(dialog_.EmailLabel), kBlue);
  MoveTo(dialog_.WWWLabel);
  QTest::mouseMove(&dialog_, QPoint(250, 20));
  EXPECT_EQ(Colour(dialog_.WWWLabel), kBlue);
}

TEST_F(AboutDlgTest, ClicksHandTheAddressesToTheDesktop) {
  QTest::mouseClick(dialog_.EmailLabel, Qt::LeftButton);
  QTest::mouseClick(dialog_.WWWLabel, Qt::LeftButton);
  // Neither the panel nor the other labels open anything.
  QTest::mouseClick(dialog_.Label1, Qt::LeftButton);
  QTest::mouseClick(dialog_.Panel1, Qt::LeftButton, {}, QPoint(280, 10));
  ASSERT_EQ(opened_.size(), 2);
  EXPECT_EQ(opened_[0].scheme(), "mailto");
  EXPECT_EQ(opened_[0].toString(), "mailto:info@example.com");
  EXPECT_EQ(opened_[1].toString(), "https://www.example.com/folion");
  // The dialog stays open.
  EXPECT_TRUE(dialog_.isVisible());
}

}  // namespace
}  // namespace folion
