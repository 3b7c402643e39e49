// What the text exports share: byte tables, chunked output and the walks.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "CodePage1250.h"
#include "Document.h"
#include "ExportWriter.h"
#include "Utf8.h"

namespace folion::exporting {

// The UTF-8 form of every byte, built once.
struct TUtf8Table {
  std::array<std::array<char, 4>, 256> Bytes{};
  std::array<std::uint8_t, 256> Length{};

  TUtf8Table() {
    for (int b = 0; b < 256; ++b) {
      const auto at = static_cast<std::size_t>(b);
      Length[at] = static_cast<std::uint8_t>(
          EncodeUtf8(Cp1250ToUnicode(static_cast<std::uint8_t>(b)), Bytes[at].data()));
    }
  }
};

inline const TUtf8Table& Utf8Table() {
  static const TUtf8Table table;
  return table;
}

// What each byte becomes in an output: up to 7 bytes, packed with their
// length in the word's last byte, so that a byte costs one load and one
// store. A byte marked special is one a caller's loop stops at to handle
// itself; its form is still there for the loops that do not stop.
struct TEscapeTable {
  static constexpr std::uint64_t kSpecial = std::uint64_t{1} << 63;
  std::array<std::uint64_t, 256> Forms{};
  std::size_t MaxLength = 0;

  void Set(std::uint8_t byte, std::string_view text) {
    if (text.size() > 7) throw std::logic_error("an escape of more than 7 bytes");
    std::array<char, 8> bytes{};
    std::copy(text.begin(), text.end(), bytes.begin());
    bytes[7] = static_cast<char>(text.size());
    std::memcpy(&Forms[byte], bytes.data(), bytes.size());
    MaxLength = std::max(MaxLength, text.size());
  }
  void MarkSpecial(std::uint8_t byte) { Forms[byte] |= kSpecial; }
};

static_assert(std::endian::native == std::endian::little, "a form's length is its top byte");

// Stores all eight bytes of a form, whatever its length (the room is there:
// the next form or the final resize covers the rest), and steps over it.
inline void PutForm(char*& to, std::uint64_t form) {
  std::memcpy(to, &form, sizeof form);
  to += (form >> 56) & 0x7F;
}

// Puts bytes from index at on up to the first special one; returns its index
// (or the size).
inline std::size_t PutPlain(char*& to, std::string_view bytes, std::size_t at,
                            const TEscapeTable& table) {
  const auto form = [&](std::size_t i) { return table.Forms[static_cast<std::uint8_t>(bytes[i])]; };
  // Four at a time while none is special: one test for four bytes.
  for (; at + 4 <= bytes.size(); at += 4) {
    const std::uint64_t a = form(at);
    const std::uint64_t b = form(at + 1);
    const std::uint64_t c = form(at + 2);
    const std::uint64_t d = form(at + 3);
    if (((a | b | c | d) & TEscapeTable::kSpecial) != 0) break;
    PutForm(to, a);
    PutForm(to, b);
    PutForm(to, c);
    PutForm(to, d);
  }
  for (; at < bytes.size(); ++at) {
    const std::uint64_t one = form(at);
    if ((one & TEscapeTable::kSpecial) != 0) break;
    PutForm(to, one);
  }
  return at;
}

// Makes room in out for count input bytes of up to perByte output bytes
// each, plus the last form's full eight; returns where they start. EndPut
// trims out to what was put.
inline char* RoomFor(std::string& out, std::size_t count, std::size_t perByte) {
  const std::size_t start = out.size();
  out.resize(start + count * perByte + 8);
  return out.data() + start;
}

inline void EndPut(std::string& out, const char* to) {
  out.resize(static_cast<std::size_t>(to - out.data()));
}

// Appends bytes through a table in one pass over a buffer grown once.
inline void AppendEscaped(std::string& out, std::string_view bytes, const TEscapeTable& table) {
  char* to = RoomFor(out, bytes.size(), table.MaxLength);
  for (const char c : bytes) PutForm(to, table.Forms[static_cast<std::uint8_t>(c)]);
  EndPut(out, to);
}

inline TEscapeTable MakeEscapeTable(const std::function<std::string(std::uint8_t)>& form) {
  TEscapeTable table;
  for (int b = 0; b < 256; ++b)
    table.Set(static_cast<std::uint8_t>(b), form(static_cast<std::uint8_t>(b)));
  return table;
}

inline std::string Utf8Of(std::uint8_t byte) {
  const TUtf8Table& table = Utf8Table();
  return std::string(table.Bytes[byte].data(), table.Length[byte]);
}

inline void AppendByte(std::string& out, std::uint8_t byte) {
  const TUtf8Table& table = Utf8Table();
  out.append(table.Bytes[byte].data(), table.Length[byte]);
}

// The bytes a writer collects before handing them on.
constexpr std::size_t kChunk = 1 << 20;

class TChunkedOut {
 public:
  explicit TChunkedOut(TExportSink& sink) : sink_(sink) { buffer_.reserve(kChunk + 4096); }
  std::string& Buffer() { return buffer_; }
  void MaybeFlush() {
    if (buffer_.size() >= kChunk) Flush();
  }
  void Flush() {
    if (buffer_.empty()) return;
    sink_.Take(buffer_);
    // The buffer in its place may be a new one.
    buffer_.clear();
    buffer_.reserve(kChunk + 4096);
  }

 private:
  TExportSink& sink_;
  std::string buffer_;
};

// Calls f(group, page) for every record in scope, in document order; page is
// null for a group's own record.
template <class F>
inline void ForEachRecord(const TFLDGroups& groups, TExportScope scope, F f) {
  if (scope.Group >= 0 && scope.Page >= 0) {
    const TFLDGroup& group = groups.Get(scope.Group);
    f(group, &group.Items.Get(scope.Page));
    return;
  }
  const std::int32_t first = scope.Group >= 0 ? scope.Group : 0;
  const std::int32_t last = scope.Group >= 0 ? scope.Group + 1 : groups.Count();
  for (std::int32_t g = first; g < last; ++g) {
    const TFLDGroup& group = groups.Get(g);
    f(group, static_cast<const TFLDItem*>(nullptr));
    for (std::int32_t i = 0; i < group.Items.Count(); ++i) f(group, &group.Items.Get(i));
  }
}

// Names are one line; a break inside one becomes a space.
inline std::string OneLine(std::string_view name) {
  std::string line(name);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

void WritePlainText(const TFLDGroups& groups, TExportScope scope, TChunkedOut& out);
void WriteMarkdown(const TFLDGroups& groups, TExportScope scope, TChunkedOut& out);
void WriteHtml(const TFLDGroups& groups, const std::string& title, TExportScope scope,
               TChunkedOut& out);
void WriteOpml(const TFLDGroups& groups, const std::string& title, TExportScope scope,
               TChunkedOut& out);

}  // namespace folion::exporting
