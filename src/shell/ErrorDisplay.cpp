/*
 * Turns a caught exception into the text of an error box and shows it through the given prompts
 * under the application's title.
 */
#include "ErrorDisplay.h"

#include <new>
#include <stdexcept>

#include "Application.h"
#include "Prompts.h"

namespace folion {

std::string ExceptionMessage(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

QString ErrorBoxText(std::string_view message) {
  std::string text(message);
  // Unsigned comparison ranks UTF-8 bytes above '.', so a message ending in "č" gains a full stop,
  // while "Failed!" stays unchanged.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
    text += '.';
  return QString::fromStdString(text);
}

void ShowException(const std::exception_ptr& error, TPrompts& prompts, QWidget* parent) {
  prompts.ShowError(parent, ApplicationTitle(), ErrorBoxText(ExceptionMessage(error)));
}

}  // namespace folion
