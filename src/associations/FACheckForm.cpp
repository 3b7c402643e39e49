#include "FACheckForm.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <algorithm>

namespace folion {

namespace {

QLabel* PromptLabel(QWidget* parent, const QRect& geometry) {
  auto* label = new QLabel(parent);
  label->setGeometry(geometry);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// The list of file types: extensions and description, one row each, no tree.
QTreeWidget* AssocList(QWidget* parent) {
  auto* view = new QTreeWidget(parent);
  view->setObjectName(QStringLiteral("AssocView"));
  view->setGeometry(8, 104, 321, 97);
  view->setColumnCount(2);
  view->setHeaderLabels({QStringLiteral("Přípony"), QStringLiteral("Popis")});
  view->setColumnWidth(0, 118);
  view->setColumnWidth(1, 199);
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  view->setSortingEnabled(false);
  view->header()->setSectionsClickable(false);
  view->header()->setSortIndicatorShown(false);
  view->setIconSize(QSize(16, 16));
  view->setUniformRowHeights(true);
  return view;
}

}  // namespace

TCheckForm::TCheckForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CheckForm"));
  setWindowTitle(QStringLiteral("Asociace typů souborů"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setFixedSize(336, 264);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  PromptLabel1 = PromptLabel(this, QRect(8, 8, 321, 41));
  PromptLabel1->setObjectName(QStringLiteral("PromptLabel1"));
  PromptLabel2 = PromptLabel(this, QRect(8, 56, 321, 33));
  PromptLabel2->setObjectName(QStringLiteral("PromptLabel2"));

  AssocView = AssocList(this);

  Label3 = new QLabel(QStringLiteral("&Typy souborů:"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->move(8, 88);
  Label3->adjustSize();
  Label3->setBuddy(AssocView);
  // The prompt may run onto the label's line; the label stays readable.
  Label3->raise();

  TestAssocCheck = new QCheckBox(QStringLiteral("&Provádět test asociace typů souborů"), this);
  TestAssocCheck->setObjectName(QStringLiteral("TestAssocCheck"));
  // Wider than its 201 pixels when the font in use needs it, so the text is
  // never cut off.
  TestAssocCheck->setGeometry(8, 208, qBound(201, TestAssocCheck->sizeHint().width(), 321), 17);

  OkBtn = new QPushButton(QStringLiteral("OK"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  OkBtn->setGeometry(176, 232, 75, 25);
  OkBtn->setDefault(true);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);

  CancelBtn = new QPushButton(QStringLiteral("Storno"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setGeometry(256, 232, 75, 25);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  setTabOrder(AssocView, TestAssocCheck);
  setTabOrder(TestAssocCheck, OkBtn);
  setTabOrder(OkBtn, CancelBtn);

  // Centred on the screen rather than on the window, which at start-up is not
  // shown yet.
  if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - rect().center());
  }
}

void TCheckForm::FitToText() {
  // The design's places and heights; a prompt that needs more lines in the
  // font in use (a wider substitute, a larger screen scale) gets them, and
  // what is below it moves down with the dialog's bottom.
  constexpr int kPrompt1Top = 8, kPrompt1Height = 41, kPrompt2Top = 56, kPrompt2Height = 33;
  constexpr int kLabel3Top = 88, kViewTop = 104, kCheckTop = 208, kButtonsTop = 232;
  constexpr int kHeight = 264, kCheckHeight = 17;
  const int textWidth = PromptLabel1->width();
  const int extra1 = std::max(0, PromptLabel1->heightForWidth(textWidth) - kPrompt1Height);
  PromptLabel1->setGeometry(PromptLabel1->x(), kPrompt1Top, textWidth, kPrompt1Height + extra1);
  const int extra2 = std::max(0, PromptLabel2->heightForWidth(textWidth) - kPrompt2Height);
  PromptLabel2->setGeometry(PromptLabel2->x(), kPrompt2Top + extra1, textWidth,
                            kPrompt2Height + extra2);
  const int shift = extra1 + extra2;
  Label3->adjustSize();
  Label3->move(Label3->x(), kLabel3Top + shift);
  AssocView->move(AssocView->x(), kViewTop + shift);
  const int checkExtra = std::max(0, TestAssocCheck->sizeHint().height() - kCheckHeight);
  TestAssocCheck->setGeometry(TestAssocCheck->x(), kCheckTop + shift, TestAssocCheck->width(),
                              kCheckHeight + checkExtra);
  const int below = shift + checkExtra;
  OkBtn->move(OkBtn->x(), kButtonsTop + below);
  CancelBtn->move(CancelBtn->x(), kButtonsTop + below);
  const int grown = kHeight + below - height();
  if (grown == 0) return;
  setFixedSize(width(), kHeight + below);
  // Still centred where it was.
  move(x(), y() - grown / 2);
}

void TCheckForm::showEvent(QShowEvent* event) {
  FitToText();
  QDialog::showEvent(event);
  AssocView->setFocus(Qt::OtherFocusReason);
}

void TCheckForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::FontChange && isVisible()) FitToText();
}

}  // namespace folion
