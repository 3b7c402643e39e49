/*
 * Runs the native reader on each fuzz input and round-trips what it accepts.
 */
#include "FuzzSupport.h"
#include "NativeFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace folion;
  return fuzz::CheckReader(
      data, size,
      [](TBinaryFile& file, TOutlineContent& content) { ReadNativeDocument(file, content); },
      [](TBinaryFile& file, const TOutlineContent& content) {
        // The position is written too, because CheckReader compares it after rereading.
        WriteNativeDocument(file, content.Groups, content.CurrentGroup, content.CurrentItem);
      });
}
