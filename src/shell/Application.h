#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "CommandBoundary.h"

namespace folion {

class TPrompts;

// The program-wide title: the caption of error boxes and, once the window has
// a document, the same text as the window caption. It is not Qt's display
// name, which Qt would append to every window title.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// A title for setWindowTitle that shows exactly as given: Qt reads "[*]" in a
// window title as the modified mark, and a doubled one shows as itself.
QString LiteralWindowTitle(QString title);

// The application object. It shows what RunCommand catches, and every event
// passes through notify(), so an exception that leaves any other event
// handler (a widget's, say) is caught and shown there too; the program then
// goes on.
class TApplication final : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  bool notify(QObject* receiver, QEvent* event) override;

  // Where errors are shown: the main window's prompts and the window as the
  // box's parent. Without them a plain message box is used.
  void SetErrorDisplay(TPrompts* prompts, QWidget* parent);
  // Forgets the display if it is this one (the window goes away).
  void ResetErrorDisplay(const TPrompts* prompts);

  // Shows the exception being handled (call only inside a catch block).
  void ShowCurrentException();

  // The running instance, or null when the application is some other kind.
  static TApplication* Instance();

 private:
  TPrompts* prompts_ = nullptr;
  QPointer<QWidget> parent_;
  std::unique_ptr<TPrompts> fallback_;
};

}  // namespace folion
