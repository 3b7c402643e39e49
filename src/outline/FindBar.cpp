#include "FindBar.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "ClearButton.h"

namespace folion {

namespace {

// The arrow stands between the two texts, so that they cannot change places.
QToolButton* ToolButton(const char* name, const QString& text, Qt::ArrowType arrow,
                        const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(text);
  button->setArrowType(arrow);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setToolTip(tip);
  button->setAccessibleName(text);
  button->setAutoRaise(true);
  return button;
}

QPushButton* PushButton(const char* name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  // In a dialog Qt would let Enter press such a button; here Enter is for finding.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TFindBar::TFindBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FindBar"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 3, 4, 3);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(3);

  // The close button is handed on as a local because it is needed once more, for its connection,
  // and no field keeps it.
  QToolButton* closeBtn = BuildFindRows(grid);
  BuildReplaceRow(grid);
  ConnectControls(closeBtn);
  setVisible(false);
}

QToolButton* TFindBar::BuildFindRows(QGridLayout* grid) {
  auto* findLabel = new QLabel(QStringLiteral("&Hledat:"), this);
  findEdit_ = new QLineEdit(this);
  findEdit_->setObjectName(QStringLiteral("FindEdit"));
  findEdit_->setAccessibleName(QStringLiteral("Hledat"));
  EnableClearButtonWhenShown(*findEdit_);
  findLabel->setBuddy(findEdit_);
  prevBtn_ = ToolButton("FindPrevBtn", QStringLiteral("Předchozí"), Qt::UpArrow,
                        QStringLiteral("Předchozí výskyt (Shift+F3)"), this);
  nextBtn_ = ToolButton("FindNextBtn", QStringLiteral("Další"), Qt::DownArrow,
                        QStringLiteral("Další výskyt (F3)"), this);
  matchCase_ = new QCheckBox(QStringLiteral("Rozlišovat velikost písmen"), this);
  matchCase_->setObjectName(QStringLiteral("MatchCaseBox"));
  matchDiacritics_ = new QCheckBox(QStringLiteral("Rozlišovat diakritiku"), this);
  matchDiacritics_->setObjectName(QStringLiteral("MatchDiacriticsBox"));
  info_ = new QLabel(this);
  info_->setObjectName(QStringLiteral("FindInfo"));
  info_->setTextFormat(Qt::PlainText);
  auto* closeBtn = ToolButton("FindCloseBtn", QStringLiteral("Zavřít"), Qt::NoArrow,
                              QStringLiteral("Zavřít (Esc)"), this);
  closeBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
  closeBtn->setText(QStringLiteral("×"));
  closeBtn->setAccessibleName(QStringLiteral("Zavřít"));

  auto* findRow = new QHBoxLayout;
  findRow->addWidget(findEdit_, 2);
  findRow->addWidget(prevBtn_);
  findRow->addWidget(nextBtn_);
  findRow->addWidget(info_, 1);
  findRow->addWidget(closeBtn);
  auto* optionsRow = new QHBoxLayout;
  optionsRow->addWidget(matchCase_);
  optionsRow->addWidget(matchDiacritics_);
  optionsRow->addStretch(1);
  grid->addWidget(findLabel, 0, 0);
  grid->addLayout(findRow, 0, 1);
  grid->addLayout(optionsRow, 1, 1);
  return closeBtn;
}

void TFindBar::BuildReplaceRow(QGridLayout* grid) {
  replaceRow_ = new QWidget(this);
  replaceRow_->setObjectName(QStringLiteral("ReplaceRow"));
  // The label is a child of the bar and not of replaceRow_, so that it lines up with the find
  // label in column 0. It therefore has to be shown and hidden separately from the row.
  replaceLabel_ = new QLabel(QStringLiteral("Nah&radit:"), this);
  replaceEdit_ = new QLineEdit(replaceRow_);
  replaceEdit_->setObjectName(QStringLiteral("ReplaceEdit"));
  replaceEdit_->setAccessibleName(QStringLiteral("Nahradit"));
  replaceLabel_->setBuddy(replaceEdit_);
  replaceBtn_ = PushButton("ReplaceBtn", QStringLiteral("Nahradit"), replaceRow_);
  replaceAllBtn_ = PushButton("ReplaceAllBtn", QStringLiteral("Nahradit vše"), replaceRow_);
  replaceEverywhereBtn_ = PushButton("ReplaceEverywhereBtn",
                                     QStringLiteral("Nahradit ve všech stránkách..."), replaceRow_);
  auto* replaceRowLayout = new QHBoxLayout(replaceRow_);
  replaceRowLayout->setContentsMargins(0, 0, 0, 0);
  replaceRowLayout->addWidget(replaceEdit_, 1);
  replaceRowLayout->addWidget(replaceBtn_);
  replaceRowLayout->addWidget(replaceAllBtn_);
  replaceRowLayout->addWidget(replaceEverywhereBtn_);
  replaceRowLayout->addStretch(1);
  grid->addWidget(replaceLabel_, 2, 0);
  grid->addWidget(replaceRow_, 2, 1);
  replaceLabel_->setVisible(false);
  replaceRow_->setVisible(false);
}

void TFindBar::ConnectControls(QToolButton* closeBtn) {
  // The pattern and both options share one signal, since a change to any of them makes the last
  // result out of date.
  connect(findEdit_, &QLineEdit::textChanged, this, &TFindBar::PatternChanged);
  connect(matchCase_, &QCheckBox::toggled, this, &TFindBar::PatternChanged);
  connect(matchDiacritics_, &QCheckBox::toggled, this, &TFindBar::PatternChanged);
  connect(prevBtn_, &QToolButton::clicked, this, &TFindBar::FindPrevious);
  connect(nextBtn_, &QToolButton::clicked, this, &TFindBar::FindNext);
  connect(replaceBtn_, &QPushButton::clicked, this, &TFindBar::Replace);
  connect(replaceAllBtn_, &QPushButton::clicked, this, &TFindBar::ReplaceAll);
  connect(replaceEverywhereBtn_, &QPushButton::clicked, this, &TFindBar::ReplaceEverywhere);
  connect(closeBtn, &QToolButton::clicked, this, &TFindBar::Close);
  // The fields see a key before the bar does, so Enter and Esc have to be caught here, ahead of
  // their own handling.
  findEdit_->installEventFilter(this);
  replaceEdit_->installEventFilter(this);
}

// May be called while the bar is already open: the replace row then appears or goes, and the
// pattern is selected again so that typing replaces it.
void TFindBar::Open(bool replace) {
  replaceRow_->setVisible(replace);
  replaceLabel_->setVisible(replace);
  setVisible(true);
  findEdit_->setFocus(Qt::ShortcutFocusReason);
  findEdit_->selectAll();
}

void TFindBar::Close() {
  // Keeps a second call from emitting Closed again, as its receiver may move the focus.
  if (!isVisible()) return;
  setVisible(false);
  emit Closed();
}

QString TFindBar::Pattern() const { return findEdit_->text(); }
QString TFindBar::Replacement() const { return replaceEdit_->text(); }
TSearchOptions TFindBar::Options() const {
  return {matchCase_->isChecked(), matchDiacritics_->isChecked()};
}
// Asks whether the row itself was hidden. isVisible would also be false whenever the bar around it
// is hidden.
bool TFindBar::ReplaceShown() const { return !replaceRow_->isHidden(); }
void TFindBar::SetInfo(const QString& text) { info_->setText(text); }
QString TFindBar::Info() const { return info_->text(); }

// Covers Esc while a button or a check box has the focus; the two fields are served by the event
// filter.
void TFindBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Enter finds the next hit (Shift+Enter the previous) from either field;
// Esc closes the bar wherever the focus is in it.
bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
  // The watched object is compared as well, so that keys of other objects fall through to the base
  // class.
  if (event->type() == QEvent::KeyPress && (watched == findEdit_ || watched == replaceEdit_)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Return is the main key and Enter the one on the number pad.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (key->modifiers() & Qt::ShiftModifier)
        emit FindPrevious();
      else
        emit FindNext();
      // Stops the key here, so that the field does not handle it as well.
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      Close();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace folion
