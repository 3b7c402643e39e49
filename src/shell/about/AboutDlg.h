#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace folion {

// The About box. It knows nothing of the program: ShowAboutDlg fills it in.
class TAboutDlg final : public QDialog {
  Q_OBJECT
 public:
  // Hands an address to the desktop (mail program or browser); the answer is
  // not examined.
  using TUrlOpener = std::function<void(const QUrl&)>;

  explicit TAboutDlg(QWidget* parent = nullptr);

  // The default opens through QDesktopServices.
  void SetUrlOpener(TUrlOpener opener) { opener_ = std::move(opener); }

  // Cuts off the additional box: client height 184.
  void Shorten();

  QLabel* IconImage;
  QLabel* NameLabel;
  QLabel* VersionLabel;
  QLabel* CopyrightLabel;
  QFrame* Bevel1;
  QWidget* Panel1;
  QLabel* Label3;
  QLabel* Label1;
  QLabel* EmailLabel;
  QLabel* Label2;
  QLabel* WWWLabel;
  QLabel* Label4;
  QPlainTextEdit* AdditionalMemo;
  QFrame* Bevel2;
  QPushButton* OKBtn;

  void EmailLabelMouseMove();
  void WWWLabelMouseMove();
  void FormMouseMove();
  void EmailLabelClick();
  void WWWLabelClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The icon, name, version and copyright above the first bevel.
  void BuildHeading();
  // The grey panel: the contact links and the additional text.
  void BuildContactPanel();
  // Mouse moves over the box reach FormMouseMove, over the links their own.
  void TrackMouse();
  // The links start right of the widest of their labels, at 72 at least.
  void PlaceLinks();
  // The client area centred on the screen.
  void Centre();

  TUrlOpener opener_;
};

// Fills in a TAboutDlg, shows it modally and destroys it. True when it closed
// with OK (the button, Enter or Esc), false for the close box.
bool ShowAboutDlg(QWidget* parent, const QString& ProgramName, const QString& ProgramVersion,
                  const QString& CopyrightText, const QString& AdditionalInfo,
                  const QString& EmailAddress, const QString& WebAddress);

// What HelpAbout shows: "Folion", "1.10", the build's copyright line, no
// additional text, the build's e-mail and web addresses. Ignores the result.
void ShowAboutDlg(QWidget* parent);

}  // namespace folion
