#include "Application.h"

#include <exception>

#include "ErrorDisplay.h"
#include "QtPrompts.h"

namespace folion {

namespace {

QString& TitleStorage() {
  static QString title = QStringLiteral("Folion");
  return title;
}

}  // namespace

QString ApplicationTitle() { return TitleStorage(); }

void SetApplicationTitle(const QString& title) { TitleStorage() = title; }

QString LiteralWindowTitle(QString title) {
  return title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The name, not the display name: Qt would add a display name to every
  // window title. Components that name the program read it from here.
  setApplicationName(QStringLiteral("Folion"));
  SetApplicationTitle(QStringLiteral("Folion"));
  SetCommandErrorHandler([this] { ShowCurrentException(); });
}

TApplication::~TApplication() { SetCommandErrorHandler({}); }

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException();
    return false;
  }
}

void TApplication::SetErrorDisplay(TPrompts* prompts, QWidget* parent) {
  prompts_ = prompts;
  parent_ = parent;
}

void TApplication::ResetErrorDisplay(const TPrompts* prompts) {
  if (prompts_ != prompts) return;
  prompts_ = nullptr;
  parent_ = nullptr;
}

void TApplication::ShowCurrentException() {
  const std::exception_ptr error = std::current_exception();
  // Showing the box must not throw back into the event loop; if even that
  // fails there is nothing left to tell the user with.
  try {
    TPrompts* prompts = prompts_;
    if (prompts == nullptr) {
      if (!fallback_) fallback_ = std::make_unique<TQtPrompts>();
      prompts = fallback_.get();
    }
    ShowException(error, *prompts, parent_.data());
  } catch (...) {
  }
}

TApplication* TApplication::Instance() {
  return qobject_cast<TApplication*>(QCoreApplication::instance());
}

}  // namespace folion
