/*
 * Keeps exceptions inside a command and passes them to one handler shared by the whole process, or
 * to the log.
 */
#include "CommandBoundary.h"

#include <QtGlobal>
#include <exception>
#include <new>

namespace folion {

namespace {

TCommandErrorHandler& Handler() {
  static TCommandErrorHandler handler;
  return handler;
}

void LogCurrentException() noexcept {
  try {
    // Rethrows the exception being handled to learn its type, so this may be called from within a
    // catch block and nowhere else.
    throw;
  } catch (const std::bad_alloc&) {
    qCritical("Out of memory");
  } catch (const std::exception& e) {
    qCritical("%s", e.what());
  } catch (...) {
    qCritical("Unknown error");
  }
}

}  // namespace

void RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (...) {
    if (const TCommandErrorHandler& handler = Handler()) {
      // Telling the user must not throw back into Qt either.
      try {
        handler();
      } catch (...) {
        LogCurrentException();
      }
    } else {
      LogCurrentException();
    }
  }
}

TCommandErrorHandler SetCommandErrorHandler(TCommandErrorHandler handler) {
  // An empty handler brings logging back.
  return std::exchange(Handler(), std::move(handler));
}

}  // namespace folion
