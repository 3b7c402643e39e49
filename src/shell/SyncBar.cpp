#include "SyncBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace folion {

TSyncBar::TSyncBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("SyncBar"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xCE));
  colours.setColor(QPalette::WindowText, Qt::black);
  setPalette(colours);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 3, 6, 3);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("SyncMessage"));
  message_->setWordWrap(true);
  layout->addWidget(message_, 1);
  const auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    layout->addWidget(b);
    return b;
  };
  merge_ = button("SyncMerge", QStringLiteral("Sloučit"));
  theirs_ = button("SyncTheirs", QStringLiteral("Načíst verzi z disku"));
  keep_ = button("SyncKeep", QStringLiteral("Ponechat moji"));
  close_ = button("SyncClose", QStringLiteral("Zavřít"));
  connect(merge_, &QPushButton::clicked, this, &TSyncBar::MergeChosen);
  connect(theirs_, &QPushButton::clicked, this, &TSyncBar::TheirsChosen);
  connect(keep_, &QPushButton::clicked, this, &TSyncBar::KeepChosen);
  connect(close_, &QPushButton::clicked, this, &TSyncBar::Dismissed);
  hide();
}

void TSyncBar::Offer(TOffer offer, const QString& text) {
  offer_ = offer;
  message_->setText(text);
  const bool changed = offer == TOffer::oChanged;
  const bool copy = offer == TOffer::oConflictCopy;
  merge_->setVisible(changed || copy);
  theirs_->setVisible(changed);
  keep_->setVisible(changed);
  close_->setVisible(!changed);
  close_->setText(copy ? QStringLiteral("Ignorovat") : QStringLiteral("Zavřít"));
  // Merging is what Enter does: nothing of either side is lost by it.
  merge_->setDefault(changed || copy);
  merge_->setAutoDefault(changed || copy);
  show();
}

}  // namespace folion
