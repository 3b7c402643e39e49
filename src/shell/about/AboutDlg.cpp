#include "AboutDlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <memory>

#include "AboutConfig.h"

namespace folion {

namespace {

constexpr int kClientWidth = 296;
constexpr int kFullHeight = 320;
constexpr int kShortHeight = 184;
// The links' left edge in the layout, and the least room after "E-mail:" and
// "WWW:" when the font the system substitutes is wider than the layout's.
constexpr int kLinkLeft = 72;
constexpr int kLabelGap = 6;

const QColor kLinkBlue(0, 0, 255);
const QColor kLinkRed(255, 0, 0);

// A sunken line along one edge of its rectangle.
class TBevel final : public QFrame {
 public:
  enum TEdge { beTop, beBottom };
  TBevel(QWidget* parent, TEdge edge) : QFrame(parent), edge_(edge) {
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    // The line is two pixels thick, dark above light, on the first or the last two rows. Bevel1 is
    // 10 high at y 62, so with beBottom it draws on the dialog's rows 70 and 71, directly above
    // the panel at 72.
    const int y = edge_ == beTop ? 0 : height() - 2;
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, y, width() - 1, y);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, y + 1, width() - 1, y + 1);
  }

 private:
  TEdge edge_;
};

// Bold is set before adjustSize, so that the label is measured in the font it is drawn with. The
// parent owns the label.
QLabel* Label(QWidget* parent, const QString& text, int x, int y, bool bold = false) {
  auto* label = new QLabel(text, parent);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  label->move(x, y);
  label->adjustSize();
  return label;
}

// A QLabel paints its plain text in the WindowText role; the rest of the label's palette is kept.
void SetColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

// Starts without text, so its size means nothing until SetText gives it some.
QLabel* Link(QWidget* parent, int x, int y) {
  QLabel* link = Label(parent, QString(), x, y);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  font.setUnderline(true);
  link->setFont(font);
  SetColour(link, kLinkBlue);
  link->setCursor(Qt::PointingHandCursor);
  link->setMouseTracking(true);
  return link;
}

// No layout manages these labels: without adjustSize a longer text would be cut off at the old
// size. The top left corner stays where it is.
void SetText(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();
}

}  // namespace

TAboutDlg::TAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      opener_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
  setObjectName(QStringLiteral("AboutDlg"));
  setWindowTitle(QStringLiteral("O aplikaci"));
  // Set before the children are built, because Label measures its text in the font it inherits
  // from the dialog.
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(kClientWidth, kFullHeight);
  setMouseTracking(true);

  BuildHeading();
  BuildContactPanel();

  // The panel ends at 72 + 202 = 274, and the line starts right there.
  Bevel2 = new TBevel(this, TBevel::beTop);
  Bevel2->setGeometry(-1, 274, 297, 7);

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setGeometry(212, 286, 75, 25);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

  SetText(EmailLabel, QStringLiteral("EmailLabel"));
  SetText(WWWLabel, QStringLiteral("WWWLabel"));

  TrackMouse();
  PlaceLinks();
  Centre();
}

void TAboutDlg::BuildHeading() {
  IconImage = new QLabel(this);
  IconImage->setGeometry(12, 8, 33, 33);
  IconImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  NameLabel = Label(this, QStringLiteral("NameLabel"), 56, 8, true);
  VersionLabel = Label(this, QStringLiteral("VersionLabel"), 56, 24);
  CopyrightLabel = Label(this, QStringLiteral("CopyrightLabel"), 56, 48);

  Bevel1 = new TBevel(this, TBevel::beBottom);
  Bevel1->setGeometry(0, 62, 297, 10);
}

void TAboutDlg::BuildContactPanel() {
  Panel1 = new QWidget(this);
  Panel1->setGeometry(0, 72, 297, 202);
  // A plain child widget does not paint its own background by default, so without this the grey
  // palette would not show.
  Panel1->setAutoFillBackground(true);
  QPalette grey = Panel1->palette();
  grey.setColor(QPalette::Window, QColor(224, 224, 224));
  Panel1->setPalette(grey);

  Label3 = Label(Panel1, QStringLiteral("Kontakt:"), 16, 8, true);
  Label1 = Label(Panel1, QStringLiteral("E-mail:"), 32, 25);
  EmailLabel = Link(Panel1, 72, 25);
  Label2 = Label(Panel1, QStringLiteral("WWW:"), 32, 41);
  WWWLabel = Link(Panel1, 72, 41);
  Label4 = Label(Panel1, QStringLiteral("Dodatečné informace:"), 16, 64, true);
  AdditionalMemo = new QPlainTextEdit(Panel1);
  AdditionalMemo->setGeometry(32, 84, 241, 105);
  AdditionalMemo->setReadOnly(true);
  AdditionalMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  AdditionalMemo->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

// Without mouse tracking a widget gets moves only while a button is held down. The memo is a
// scroll area whose mouse events arrive at its viewport, so that is listed as well.
void TAboutDlg::TrackMouse() {
  // Label3 and the bevels track no mouse moves, so a move over them leaves
  // the links as they are.
  EmailLabel->installEventFilter(this);
  WWWLabel->installEventFilter(this);
  for (QWidget* w : {static_cast<QWidget*>(NameLabel), static_cast<QWidget*>(VersionLabel),
                     static_cast<QWidget*>(IconImage), static_cast<QWidget*>(CopyrightLabel),
                     Panel1, static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
                     static_cast<QWidget*>(Label4), static_cast<QWidget*>(AdditionalMemo),
                     AdditionalMemo->viewport(), static_cast<QWidget*>(OKBtn)}) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }
}

// Needs both captions built, and moves the links only sideways. A caption at x 32 that is 38 wide
// gives 32 + 38 + 6 = 76, so both links start at 76; one 30 wide gives 68, and the 72 of the
// layout holds. Later calls of SetText keep the left edge, so placing them once is enough.
void TAboutDlg::PlaceLinks() {
  int left = kLinkLeft;
  for (const QLabel* label : {Label1, Label2})
    left = std::max(left,
                    label->x() + label->fontMetrics().horizontalAdvance(label->text()) + kLabelGap);
  EmailLabel->move(left, EmailLabel->y());
  WWWLabel->move(left, WWWLabel->y());
}

// Uses the screen of the parent, or the primary one without a parent; with no screen at all the
// box keeps its position. The result depends on the current size, so it has to run again after a
// resize.
void TAboutDlg::Centre() {
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // The client area, not the frame: move() would place the frame's corner
  // there and leave the box a title bar's height too high.
  QRect area(QPoint(), size());
  area.moveCenter(screen->availableGeometry().center());
  setGeometry(area);
}

// The numbers hang together: the panel now ends at 72 + 66 = 138, where the bevel goes, and the
// button keeps its 12 pixels below the bevel and 9 above the bottom edge (184 - 175, as 320 - 311
// before). Change one and the others must follow.
void TAboutDlg::Shorten() {
  setFixedSize(kClientWidth, kShortHeight);
  Bevel2->move(Bevel2->x(), 138);
  Panel1->resize(Panel1->width(), 66);
  OKBtn->move(OKBtn->x(), 150);
  // They stay where they are, below the panel's new edge; hidden as well, as
  // the top of a label's line would otherwise still show.
  Label4->hide();
  AdditionalMemo->hide();
  // Centred as it is shown, not as it was laid out.
  Centre();
}

// Each of the three move handlers sets both links, so the pointer can pass straight from one link
// to the other without a leave event to reset the first.
void TAboutDlg::EmailLabelMouseMove() {
  SetColour(EmailLabel, kLinkRed);
  SetColour(WWWLabel, kLinkBlue);
}

void TAboutDlg::WWWLabelMouseMove() {
  SetColour(EmailLabel, kLinkBlue);
  SetColour(WWWLabel, kLinkRed);
}

void TAboutDlg::FormMouseMove() {
  SetColour(EmailLabel, kLinkBlue);
  SetColour(WWWLabel, kLinkBlue);
}

void TAboutDlg::EmailLabelClick() { opener_(QUrl(QStringLiteral("mailto:") + EmailLabel->text())); }

void TAboutDlg::WWWLabelClick() {
  const QString text = WWWLabel->text();
  QUrl url(text);
  // An address without a scheme ("www.example.com") is a web address to the
  // desktop's shell too; as a bare URL it would be taken for a file.
  if (url.scheme().isEmpty()) url = QUrl::fromUserInput(text);
  opener_(url);
}

// Sees the events of the widgets listed in TrackMouse before they do. Moves over a link are
// consumed here; moves over other widgets reset the links and then go on to the widget.
bool TAboutDlg::eventFilter(QObject* watched, QEvent* event) {
  const bool isLink = watched == EmailLabel || watched == WWWLabel;
  if (event->type() == QEvent::MouseMove) {
    if (watched == EmailLabel) {
      EmailLabelMouseMove();
    } else if (watched == WWWLabel) {
      WWWLabelMouseMove();
    } else {
      FormMouseMove();
    }
    // A link's own colour must not be undone by the panel behind it.
    return isLink;
  }
  if (isLink && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* label = static_cast<QLabel*>(watched);
    // The widget that got the press also gets the release, wherever the pointer is by then.
    // Checking the rectangle lets the user cancel a click by dragging off the link before letting
    // go.
    if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
      if (watched == EmailLabel) {
        EmailLabelClick();
      } else {
        WWWLabelClick();
      }
    }
    // Releases of other buttons on a link are consumed too, without opening anything.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Covers the dialog's own bare surface, which no event filter watches.
void TAboutDlg::mouseMoveEvent(QMouseEvent* event) {
  FormMouseMove();
  QDialog::mouseMoveEvent(event);
}

void TAboutDlg::keyPressEvent(QKeyEvent* event) {
  // Esc is the OK button's too; only the close box ends without OK.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // QDialog itself would answer Esc with reject(), and ShowAboutDlg would then return false as
    // for the close box.
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// The box's six texts in their fixed order, each shown in a label of its own,
// which the tests check one by one.
// NOLINTBEGIN(bugprone-easily-swappable-parameters)
bool ShowAboutDlg(QWidget* parent, const QString& ProgramName, const QString& ProgramVersion,
                  const QString& CopyrightText, const QString& AdditionalInfo,
                  const QString& EmailAddress, const QString& WebAddress) {
  // NOLINTEND(bugprone-easily-swappable-parameters)
  auto dialog = std::make_unique<TAboutDlg>(parent);
  SetText(dialog->NameLabel, ProgramName);
  SetText(dialog->VersionLabel, QStringLiteral("Verze ") + ProgramVersion);
  SetText(dialog->CopyrightLabel, CopyrightText);
  dialog->IconImage->setPixmap(QApplication::windowIcon().pixmap(QSize(32, 32)));
  SetText(dialog->EmailLabel, EmailAddress);
  SetText(dialog->WWWLabel, WebAddress);
  // Shorten also centres the box again, so it has to run before exec shows it.
  if (AdditionalInfo.isEmpty()) {
    dialog->Shorten();
  } else {
    dialog->AdditionalMemo->setPlainText(AdditionalInfo);
  }
  return dialog->exec() == QDialog::Accepted;
}

void ShowAboutDlg(QWidget* parent) {
  ShowAboutDlg(parent, QStringLiteral("Folion"), QString::fromUtf8(kAboutVersion),
               QString::fromUtf8(kAboutCopyright), QString(), QString::fromUtf8(kAboutEmail),
               QString::fromUtf8(kAboutWeb));
}

}  // namespace folion
