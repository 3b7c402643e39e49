/*
 * Checks the way from a raised exception to the text of an error box: the exception gives a
 * message, the message gets a closing full stop where one is due, and an exception that leaves a
 * Qt event handler ends up as a shown box. The first two steps are compared against tables. The
 * last one posts events to an object that throws, with scripted prompts standing in for the boxes.
 * Those prompts and the application title are state of the whole process, so the test puts them
 * back before it checks anything.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <new>
#include <stdexcept>

#include "Application.h"
#include "BinaryFile.h"
#include "Document.h"
#include "ErrorDisplay.h"
#include "ScriptedPrompts.h"

namespace folion {
namespace {

struct TFullStopCase {
  const char* Name;
  const char* Message;
  const char* Shown;
};

// The last byte decides, compared with "." (2E hex).
const TFullStopCase kFullStopCases[] = {
    {"letter gets one", "File not found", "File not found."},
    {"full stop stays single", "Soubor \"a.fld\" má chybný formát nebo je poškozen.",
     "Soubor \"a.fld\" má chybný formát nebo je poškozen."},
    {"closing parenthesis sorts before", "List index out of bounds (5)",
     "List index out of bounds (5)"},
    {"exclamation mark sorts before", "Pozor!", "Pozor!"},
    {"trailing blank sorts before", "Chyba ", "Chyba "},
    {"comma sorts before", "a,", "a,"},
    {"hyphen sorts before", "a-", "a-"},
    {"slash sorts after", "/tmp/", "/tmp/."},
    {"digit sorts after", "I/O error 23", "I/O error 23."},
    {"quote sorts before", "Soubor \"x\"", "Soubor \"x\""},
    {"non-ASCII letter sorts after", "Chybné číslo", "Chybné číslo."},
    {"empty message stays empty", "", ""},
};

TEST(ErrorDisplay, FullStopIsAddedWhenTheLastByteSortsAfterIt) {
  // "/" is 2F hex, one above the full stop, so "/tmp/" gains one, while ")" is 29 hex and leaves
  // "(5)" alone. An empty message has no last byte to compare.
  for (const TFullStopCase& c : kFullStopCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ErrorBoxText(c.Message), QString::fromUtf8(c.Shown));
  }
}

TEST(ErrorDisplay, MessagesOfTheExceptionsTheProgramRaises) {
  struct TCase {
    const char* Name;
    // An exception_ptr can hold any thrown type, so even a plain int fits in the table.
    std::exception_ptr Error;
    const char* Message;
  };
  const TCase cases[] = {
      {"out of memory", std::make_exception_ptr(std::bad_alloc()), "Out of memory"},
      {"input/output", std::make_exception_ptr(EInOutError(2)), "File not found"},
      {"document", std::make_exception_ptr(EDocumentError("Soubor \"x\" má chybné číslo verze.")),
       "Soubor \"x\" má chybné číslo verze."},
      {"not derived from std::exception", std::make_exception_ptr(42), "Unknown error"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ExceptionMessage(c.Error), c.Message);
  }
}

// An object whose event handler fails the way a command can.
class TThrowingObject final : public QObject {
 public:
  // Must be set before a User event arrives, because rethrowing a null pointer is undefined.
  std::exception_ptr Error;
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) std::rethrow_exception(Error);
    return QObject::event(event);
  }
};

TEST(ErrorDisplay, AnExceptionLeavingAnEventHandlerIsShownAndTheProgramGoesOn) {
  TApplication* app = TApplication::Instance();
  ASSERT_NE(app, nullptr);
  testing::TScriptedPrompts prompts;
  app->SetErrorDisplay(&prompts, nullptr);
  SetApplicationTitle(QStringLiteral("plan - Folion"));

  TThrowingObject object;
  const std::exception_ptr errors[] = {std::make_exception_ptr(EInOutError(2)),
                                       std::make_exception_ptr(std::bad_alloc())};
  for (const std::exception_ptr& error : errors) {
    object.Error = error;
    // postEvent takes over the event and deletes it after delivery.
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
  }
  // Done before the ASSERT below, which would return early and leave the application pointing to a
  // local object.
  app->ResetErrorDisplay(&prompts);
  SetApplicationTitle(QStringLiteral("Folion"));

  ASSERT_EQ(prompts.Errors.size(), 2u);
  EXPECT_EQ(prompts.Errors[0].Caption, QStringLiteral("plan - Folion"));
  EXPECT_EQ(prompts.Errors[0].Text, QStringLiteral("File not found."));
  EXPECT_EQ(prompts.Errors[1].Text, QStringLiteral("Out of memory."));
}

}  // namespace
}  // namespace folion
