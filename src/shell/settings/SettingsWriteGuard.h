#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace folion {

// Calls `write` at the first close request, (non-spontaneous) hide or explicit
// WriteNow after construction, and again only after the window has been shown
// again. Installs itself as an event filter on the window, so the write runs
// before the window's own closeEvent. The window calls WriteNow from its
// destructor to cover destruction without a close or hide. A close the program
// starts itself goes through TQuietClose: it writes only at the hide.
class TSettingsWriteGuard final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TSettingsWriteGuard)
 public:
  TSettingsWriteGuard(QWidget& window, std::function<void()> write, QObject* parent = nullptr);
  ~TSettingsWriteGuard() override;

  void WriteNow();

  // While one lives, a close request writes nothing; the hide that follows an
  // accepted close still does.
  class TQuietClose final {
   public:
    explicit TQuietClose(TSettingsWriteGuard& guard) : guard_(guard), was_(guard.closeWrites_) {
      guard_.closeWrites_ = false;
    }
    ~TQuietClose() { guard_.closeWrites_ = was_; }
    TQuietClose(const TQuietClose&) = delete;
    TQuietClose& operator=(const TQuietClose&) = delete;

   private:
    TSettingsWriteGuard& guard_;
    bool was_;
  };

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  std::function<void()> write_;
  bool armed_ = true;
  bool closeWrites_ = true;
};

}  // namespace folion
