#pragma once

#include <QIcon>
#include <cstdint>

namespace folion {

// The tree's image list: six folder colours, closed and open, then the page.
inline constexpr int kTreeImageCount = 13;
inline constexpr int kPageImage = 12;

// Tag × 2 for a closed group, + 1 when open.
constexpr int GroupImageIndex(std::uint8_t tag, bool open) noexcept {
  return tag * 2 + (open ? 1 : 0);
}

// The picture at index; an empty icon outside the list (a colour byte from a
// file that names no colour).
QIcon TreeImage(int index);

}  // namespace folion
