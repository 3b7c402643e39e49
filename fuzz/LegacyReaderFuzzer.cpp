/*
 * Runs the legacy reader on each fuzz input and round-trips what it accepts.
 */
#include "FuzzSupport.h"
#include "LegacyFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace folion;
  return fuzz::CheckReader(
      data, size,
      [](TBinaryFile& file, TOutlineContent& content) { ReadLegacyDocument(file, content); },
      [](TBinaryFile& file, const TOutlineContent& content) {
        // No position is passed on, yet CheckReader compares it after rereading.
        WriteLegacyDocument(file, content.Groups);
      });
}
