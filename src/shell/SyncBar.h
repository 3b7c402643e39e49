#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace folion {

// The bar above the text that says what happened to the document's file on
// disk and offers what can be done about it. It never blocks the window.
class TSyncBar final : public QFrame {
  Q_OBJECT
 public:
  enum class TOffer : std::uint8_t {
    // Another program changed the file while the document has unsaved changes.
    oChanged,
    // The file is gone.
    oVanished,
    // A sync tool left a conflict copy beside the document.
    oConflictCopy,
    // The file on disk cannot be read.
    oUnreadable,
  };

  explicit TSyncBar(QWidget* parent = nullptr);

  void Offer(TOffer offer, const QString& text);
  TOffer Shown() const noexcept { return offer_; }
  QLabel* Message() const { return message_; }
  QPushButton* MergeButton() const { return merge_; }
  QPushButton* TheirsButton() const { return theirs_; }
  QPushButton* KeepButton() const { return keep_; }
  QPushButton* CloseButton() const { return close_; }

 signals:
  void MergeChosen();
  void TheirsChosen();
  void KeepChosen();
  void Dismissed();

 private:
  TOffer offer_ = TOffer::oVanished;
  QLabel* message_;
  QPushButton* merge_;
  QPushButton* theirs_;
  QPushButton* keep_;
  QPushButton* close_;
};

}  // namespace folion
