#pragma once

#include <QString>
#include <exception>
#include <string>
#include <string_view>

class QWidget;

namespace folion {

class TPrompts;

// The message of an exception; running out of memory reads "Out of memory".
std::string ExceptionMessage(const std::exception_ptr& error);

// The text of the error box: the message with a full stop appended when its
// last byte sorts after "." (so ".", ")", "!" and a blank get none).
QString ErrorBoxText(std::string_view message);

// The error box: the text above, the application title as caption, an error
// icon and OK.
void ShowException(const std::exception_ptr& error, TPrompts& prompts, QWidget* parent);

}  // namespace folion
