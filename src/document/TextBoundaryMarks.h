// The combining-mark test of the composition tables, for the loss report.
#pragma once

namespace folion {

// A combining mark of U+0300..U+036F the composition tables hold.
bool IsCombiningMark(char32_t c) noexcept;

}  // namespace folion
