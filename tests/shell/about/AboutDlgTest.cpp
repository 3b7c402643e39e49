/*
 * Tests the About box in three ways: through ShowAboutDlg as a modal call, as a bare TAboutDlg
 * whose layout is read without showing it, and as a shown dialog whose links get mouse moves and
 * clicks. For the modal tests WhenShown must be called first, because ShowAboutDlg returns only
 * after the box is closed; the queued callback inspects it and closes it from inside. Link clicks
 * are caught by an opener that collects the URLs in a list, so no browser or mail program is
 * started.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "AboutConfig.h"
#include "AboutDlg.h"

namespace folion {
namespace {

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

// WindowText is the role a label draws its text with, so this is the colour the user sees.
QColor Colour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

// Runs inspect on the About box once it is shown, then closes it with close.
void WhenShown(const std::function<void(TAboutDlg&)>& inspect,
               const std::function<void(TAboutDlg&)>& close) {
  // The timer fires in the event loop of the modal box, after this function has returned. The
  // functions are therefore captured by copy; references to the arguments would be dangling by
  // then.
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<TAboutDlg*>(QApplication::activeModalWidget());
    if (!dialog) {
      ADD_FAILURE() << "no About box";
      return;
    }
    inspect(*dialog);
    // An ASSERT that fails in inspect leaves only that function, so the box is still closed and
    // the modal call can return.
    close(*dialog);
  });
}

QWidget* Focused(TAboutDlg& dialog) {
  // Keys are sent to the widget with the focus, as from a keyboard, and that needs an active
  // window. If nothing has the focus, the failure is recorded and the dialog itself is returned,
  // so the caller never gets a null pointer.
  QApplication::setActiveWindow(&dialog);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QWidget* focus = QApplication::focusWidget();
  EXPECT_NE(focus, nullptr);
  return focus ? focus : &dialog;
}

void PressOk(TAboutDlg& dialog) { QTest::mouseClick(dialog.OKBtn, Qt::LeftButton); }

TEST(ShowAboutDlg, ShortWithoutAdditionalText) {
  // Set inside the callback and checked at the end: without it, a box that never appeared would
  // skip all checks unnoticed.
  bool seen = false;
  WhenShown(
      [&](TAboutDlg& d) {
        seen = true;
        EXPECT_EQ(d.windowTitle(), "O aplikaci");
        // Without additional text everything shrinks by 136: the height from 320 to 184, the
        // button from 286 to 150, the lower bevel from 274 to 138 and the panel from 202 to 66.
        EXPECT_EQ(d.size(), QSize(296, 184));
        EXPECT_EQ(d.OKBtn->geometry(), QRect(212, 150, 75, 25));
        EXPECT_EQ(d.Bevel2->y(), 138);
        EXPECT_EQ(d.Panel1->height(), 66);
        // The additional box stays where it was, out of sight.
        EXPECT_EQ(d.AdditionalMemo->geometry(), QRect(32, 84, 241, 105));
        // isVisibleTo asks about the widget's own state relative to the dialog. The box would
        // otherwise reach down to 189 in a panel only 66 high.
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
        // Centred as shown, shortened, not as laid out before.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Centring at the full height and shortening afterwards would leave the box 68 pixels too
        // high, half of 136. The 2 pixels allow for rounding.
        EXPECT_LE((d.geometry().center() - screen.center()).manhattanLength(), 2)
            << d.geometry().center().y() << " against " << screen.center().y();
      },
      PressOk);
  EXPECT_TRUE(ShowAboutDlg(nullptr, "Folion", "1.10", "© Someone", "", "a@example.com",
                           "https://example.org/x"));
  EXPECT_TRUE(seen);
}

TEST(ShowAboutDlg, FullWithAdditionalText) {
  QString text;
  // Forty lines cannot fit into a box 105 pixels high, so the scroll bar must have a range.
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
        // The last row is 84 + 105 - 1 = 188, within the panel's 202.
        EXPECT_LE(d.AdditionalMemo->geometry().bottom(), d.Panel1->height());
        EXPECT_TRUE(d.AdditionalMemo->verticalScrollBar()->isVisibleTo(&d));
        EXPECT_GT(d.AdditionalMemo->verticalScrollBar()->maximum(), 0);
      },
      PressOk);
  EXPECT_TRUE(ShowAboutDlg(nullptr, "P", "2", "c", text, "e", "w"));
  EXPECT_TRUE(seen);
}

TEST(ShowAboutDlg, OnlyTheCloseBoxGivesFalse) {
  // Esc counts as a confirmation here, although a plain QDialog treats it as a rejection. Only the
  // window's close box is expected to give false.
  struct Case {
    const char* name;
    std::function<void(TAboutDlg&)> close;
    bool result;
  } cases[] = {
      {"OK button", PressOk, true},
      {"Enter", [](TAboutDlg& d) { QTest::keyClick(Focused(d), Qt::Key_Return); }, true},
      {"Esc", [](TAboutDlg& d) { QTest::keyClick(Focused(d), Qt::Key_Escape); }, true},
      {"close box", [](TAboutDlg& d) { d.close(); }, false},
  };
  // The keys go where the focus is, also in the box with the additional text.
  for (const char* additional : {"", "more"}) {
    for (const Case& c : cases) {
      // The first character decides: an empty string ends at once and means the short box.
      SCOPED_TRACE(std::string(c.name) + (*additional ? ", full box" : ", short box"));
      WhenShown([](TAboutDlg&) {}, c.close);
      EXPECT_EQ(ShowAboutDlg(nullptr, "P", "1", "c", additional, "e", "w"), c.result);
      // No box may be left open, or the callback of the next round could find the old one.
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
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
        // Comparing with the build's constants would also pass if both sides were empty, so that
        // is ruled out separately.
        EXPECT_FALSE(d.EmailLabel->text().isEmpty());
        EXPECT_FALSE(d.WWWLabel->text().isEmpty());
      },
      PressOk);
  // With only the parent given, the name, version and addresses come from the program itself.
  ShowAboutDlg(nullptr);
  EXPECT_TRUE(seen);
}

TEST(AboutDlg, LayoutAndTexts) {
  // Read straight after construction, without ShowAboutDlg, so this is the full layout, 320 high.
  TAboutDlg d;
  EXPECT_EQ(d.windowTitle(), "O aplikaci");
  EXPECT_EQ(d.size(), QSize(296, 320));
  // Equal limits mean that the user cannot resize the dialog.
  EXPECT_EQ(d.minimumSize(), d.maximumSize());
  // family() gives the name that was asked for, so the check holds even where that font is not
  // installed and another one is drawn.
  EXPECT_EQ(d.font().family(), "Tahoma");
  EXPECT_EQ(d.font().pixelSize(), 11);
  // Only the close box.
  const Qt::WindowFlags flags = d.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));

  // A zero size means "as large as its text": only the position binds. The
  // positions of the panel's controls are within the panel.
  const struct {
    const char* name;
    QWidget* widget;
    QWidget* parent;
    QRect geometry;
    const char* text;
    bool bold;
  } controls[] = {
      {"IconImage", d.IconImage, &d, {12, 8, 33, 33}, nullptr, false},
      {"NameLabel", d.NameLabel, &d, {56, 8, 0, 0}, nullptr, true},
      {"VersionLabel", d.VersionLabel, &d, {56, 24, 0, 0}, nullptr, false},
      {"CopyrightLabel", d.CopyrightLabel, &d, {56, 48, 0, 0}, nullptr, false},
      {"Bevel1", d.Bevel1, &d, {0, 62, 297, 10}, nullptr, false},
      {"Panel1", d.Panel1, &d, {0, 72, 297, 202}, nullptr, false},
      {"Label3", d.Label3, d.Panel1, {16, 8, 0, 0}, "Kontakt:", true},
      {"Label1", d.Label1, d.Panel1, {32, 25, 0, 0}, "E-mail:", false},
      {"EmailLabel", d.EmailLabel, d.Panel1, {d.EmailLabel->x(), 25, 0, 0}, nullptr, false},
      {"Label2", d.Label2, d.Panel1, {32, 41, 0, 0}, "WWW:", false},
      {"WWWLabel", d.WWWLabel, d.Panel1, {d.WWWLabel->x(), 41, 0, 0}, nullptr, false},
      {"Label4", d.Label4, d.Panel1, {16, 64, 0, 0}, "Dodatečné informace:", true},
      {"AdditionalMemo", d.AdditionalMemo, d.Panel1, {32, 84, 241, 105}, nullptr, false},
      {"Bevel2", d.Bevel2, &d, {-1, 274, 297, 7}, nullptr, false},
      {"OKBtn", d.OKBtn, &d, {212, 286, 75, 25}, nullptr, false},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.widget->parentWidget(), c.parent);
    if (c.geometry.isEmpty()) {
      EXPECT_EQ(c.widget->pos(), c.geometry.topLeft());
    } else {
      EXPECT_EQ(c.widget->geometry(), c.geometry);
    }
    if (c.text) {
      // The cast relies on the table: only rows for labels carry a text.
      EXPECT_EQ(static_cast<QLabel*>(c.widget)->text(), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(c.widget->font().bold(), c.bold);
  }
  // The links start at 72, or further right when the font that stands in for
  // the layout's runs "E-mail:" or "WWW:" wider: never into the address.
  EXPECT_EQ(d.EmailLabel->x(), d.WWWLabel->x());
  for (const QLabel* label : {d.Label1, d.Label2}) {
    SCOPED_TRACE(label->text().toStdString());
    // A label at 32 that is 30 wide ends at 62, so 72 is the larger limit; one 44 wide ends at 76
    // and pushes the links to at least 80.
    const int textRight = label->x() + label->fontMetrics().horizontalAdvance(label->text());
    EXPECT_GE(d.EmailLabel->x(), 72);
    EXPECT_GE(d.EmailLabel->x(), textRight + 4);
  }
  EXPECT_EQ(d.OKBtn->text(), "OK");
  EXPECT_TRUE(d.OKBtn->isDefault());
  EXPECT_EQ(d.Panel1->palette().color(QPalette::Window), QColor(224, 224, 224));
  EXPECT_TRUE(d.Panel1->autoFillBackground());
  for (const QLabel* link : {d.EmailLabel, d.WWWLabel}) {
    SCOPED_TRACE(link == d.EmailLabel ? "EmailLabel" : "WWWLabel");
    EXPECT_EQ(link->font().family(), "MS Sans Serif");
    EXPECT_EQ(link->font().pixelSize(), 11);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(Colour(link), kBlue);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  }
  EXPECT_TRUE(d.AdditionalMemo->isReadOnly());
  EXPECT_NE(d.AdditionalMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(d.AdditionalMemo->frameShadow(), QFrame::Sunken);

  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE((d.geometry().center() - screen.center()).manhattanLength(), 2);
}

TEST(ShowAboutDlg, ShowsTheApplicationIcon) {
  QPixmap red(32, 32);
  red.fill(Qt::red);
  // The window icon belongs to the whole application, so the old one is kept and put back for the
  // tests that follow.
  const QIcon before = QApplication::windowIcon();
  QApplication::setWindowIcon(QIcon(red));
  bool seen = false;
  WhenShown(
      [&](TAboutDlg& d) {
        seen = true;
        const QPixmap shown = d.IconImage->pixmap();
        ASSERT_FALSE(shown.isNull());
        // The middle pixel is compared, well away from any edge that scaling might blend.
        EXPECT_EQ(shown.toImage().pixel(16, 16), qRgb(255, 0, 0));
      },
      PressOk);
  ShowAboutDlg(nullptr, "P", "1", "c", "", "e", "w");
  QApplication::setWindowIcon(before);
  EXPECT_TRUE(seen);
}

class AboutDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clicks land in opened_ in the order they were made, instead of reaching the desktop.
    dialog_.SetUrlOpener([this](const QUrl& url) { opened_.append(url); });
    dialog_.EmailLabel->setText("info@example.com");
    // The mouse helpers aim at the middle of a widget, so each label is fitted to its new text
    // first.
    dialog_.EmailLabel->adjustSize();
    dialog_.WWWLabel->setText("https://www.example.com/folion");
    dialog_.WWWLabel->adjustSize();
    dialog_.show();
    // Simulated mouse moves need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
  }
  // The mouse over the middle of w.
  void MoveTo(QWidget* w) { QTest::mouseMove(w, w->rect().center()); }

  TAboutDlg dialog_;
  QList<QUrl> opened_;
};

TEST_F(AboutDlgTest, TheLinkUnderTheMouseIsRed) {
  // The steps build on each other: a widget without a handler leaves the colours as the step
  // before set them. That is why the web link stays red over "Kontakt:" and both bevels, until
  // another widget resets it. Reordering the rows changes the expected values.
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
      {"nor has the upper bevel", dialog_.Bevel1, kBlue, kRed},
      {"nor the lower one", dialog_.Bevel2, kBlue, kRed},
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
  // In panel coordinates, x = 280 lies to the right of the additional box, which ends at 273, and
  // y = 10 is above it. The link is entered first, so there is a red to take back.
  QTest::mouseMove(dialog_.Panel1, QPoint(280, 10));
  EXPECT_EQ(Colour(dialog_.EmailLabel), kBlue);
  MoveTo(dialog_.WWWLabel);
  // This spot is above the upper bevel, which begins at 62, and to the right of the name.
  QTest::mouseMove(&dialog_, QPoint(250, 20));
  EXPECT_EQ(Colour(dialog_.WWWLabel), kBlue);
}

TEST_F(AboutDlgTest, ClicksHandTheAddressesToTheDesktop) {
  QTest::mouseClick(dialog_.EmailLabel, Qt::LeftButton);
  QTest::mouseClick(dialog_.WWWLabel, Qt::LeftButton);
  // Neither the panel nor the other labels open anything.
  QTest::mouseClick(dialog_.Label1, Qt::LeftButton);
  QTest::mouseClick(dialog_.Panel1, Qt::LeftButton, {}, QPoint(280, 10));
  // Four clicks, two URLs: the label and the panel added nothing. The ASSERT protects the element
  // reads below.
  ASSERT_EQ(opened_.size(), 2);
  // The label shows the bare address; the mailto scheme is added on the way to the opener.
  EXPECT_EQ(opened_[0].scheme(), "mailto");
  EXPECT_EQ(opened_[0].toString(), "mailto:info@example.com");
  EXPECT_EQ(opened_[1].toString(), "https://www.example.com/folion");
  // The dialog stays open.
  EXPECT_TRUE(dialog_.isVisible());
}

TEST_F(AboutDlgTest, AWebAddressWithoutSchemeOpensAsAWebPage) {
  // An address that has a scheme passes unchanged, with its query and fragment; one without gets
  // the http scheme in front.
  struct Case {
    const char* shown;
    const char* opened;
  } cases[] = {
      {"https://www.example.com/folion", "https://www.example.com/folion"},
      {"http://example.org/a?b=c#d", "http://example.org/a?b=c#d"},
      {"www.example.com", "http://www.example.com"},
      {"www.example.com/folion/", "http://www.example.com/folion/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // Emptied in each round, so that element 0 belongs to the current address.
    opened_.clear();
    dialog_.WWWLabel->setText(c.shown);
    dialog_.WWWLabel->adjustSize();
    QTest::mouseClick(dialog_.WWWLabel, Qt::LeftButton);
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(opened_[0].toString(), c.opened);
  }
}

}  // namespace
}  // namespace folion
