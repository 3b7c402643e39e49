// Qt's strings for the outline builder, and the TreeLine reader the format choice calls.
#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <string>
#include <string_view>

#include "OutlineImport.h"

namespace folion {

inline std::string Utf8(const QString& text) { return text.toStdString(); }
// A view of Qt's UTF-16 for the builder, which stores it without a detour
// through UTF-8.
inline std::u16string_view Utf16(QStringView text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}
inline std::string Utf8(QStringView text) { return text.toString().toStdString(); }

TImportResult ReadTreeLine(std::string_view bytes, const std::string& source);

}  // namespace folion
