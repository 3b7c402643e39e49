#include "FACheckForm.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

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

void TCheckForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  AssocView->setFocus(Qt::OtherFocusReason);
}

}  // namespace folion
