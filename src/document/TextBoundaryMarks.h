// Which characters the composition tables treat as combining marks, for the loss report too.
#pragma once

namespace folion {

// A combining mark of U+0300..U+036F the composition tables hold.
bool IsTableMark(char32_t c) noexcept;

}  // namespace folion
