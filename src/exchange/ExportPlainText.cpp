// Plain text and Markdown exports.
#include <cstdint>
#include <string>
#include <string_view>

#include "ExportSupport.h"

namespace folion {

// Here, beside the plain text writer that spends its time in it.
void AppendUtf8(std::string& out, std::string_view bytes) {
  static const exporting::TEscapeTable table = exporting::MakeEscapeTable(exporting::Utf8Of);
  exporting::AppendEscaped(out, bytes, table);
}

}  // namespace folion

namespace folion::exporting {

namespace {

// A line that reads as a heading's underline, or starts with the escape
// itself, gets a backslash in front.
bool NeedsTextEscape(std::string_view line) {
  if (line.empty()) return false;
  if (line.front() == '\\') return true;
  const char c = line.front();
  if (c != '=' && c != '-') return false;
  return line.find_first_not_of(c) == std::string_view::npos;
}

// Whether a line of the text starts with a character an escape may be for;
// most texts have none and go out in one piece.
bool MayNeedTextEscape(std::string_view text) {
  const auto marks = [](char c) { return c == '\\' || c == '=' || c == '-'; };
  if (!text.empty() && marks(text.front())) return true;
  for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
       at = text.find("\r\n", at + 2))
    if (at + 2 < text.size() && marks(text[at + 2])) return true;
  return false;
}

void AppendTextLine(std::string& out, std::string_view line) {
  if (NeedsTextEscape(line)) out += '\\';
  AppendUtf8(out, line);
}

}  // namespace

// Each record: its name, the underline, a blank line, the text's lines and a
// blank line that ends the record (also the last one, so that a text ending
// in a break reads back whole).
void WritePlainText(const TFLDGroups& groups, TExportScope scope, TChunkedOut& out) {
  ForEachRecord(groups, scope, [&](const TFLDGroup& group, const TFLDItem* page) {
    std::string& buffer = out.Buffer();
    const std::string name = OneLine(page != nullptr ? page->Name : group.Name);
    AppendTextLine(buffer, name);
    buffer += "\r\n";
    const std::size_t width =
        std::max<std::size_t>(3, name.size() + (NeedsTextEscape(name) ? 1 : 0));
    buffer.append(width, page != nullptr ? '-' : '=');
    buffer += "\r\n\r\n";
    const std::string& text = page != nullptr ? page->Text : group.Text;
    if (MayNeedTextEscape(text)) {
      ForEachLine(text, [&](std::string_view line, bool /*last*/) {
        AppendTextLine(buffer, line);
        buffer += "\r\n";
      });
    } else {
      AppendUtf8(buffer, text);
      buffer += "\r\n";
    }
    buffer += "\r\n";
    out.MaybeFlush();
  });
}

namespace {

// --- Markdown ----------------------------------------------------------

bool IsAsciiPunct(char c) {
  return c >= 0x21 && c <= 0x7E && std::ispunct(static_cast<unsigned char>(c));
}

// One line of text as CommonMark inline content that renders as itself:
// every ASCII punctuation character escaped, and spaces and tabs at either
// end (which a paragraph or heading strips) as character references.
void AppendMarkdownLineSlowly(std::string& out, std::string_view line);

const TEscapeTable& MarkdownTable() {
  static const TEscapeTable table = MakeEscapeTable([](std::uint8_t b) {
    const char c = static_cast<char>(b);
    return IsAsciiPunct(c) ? std::string{'\\', c} : Utf8Of(b);
  });
  return table;
}

void AppendMarkdownLine(std::string& out, std::string_view line) {
  if (line.find_first_of("\r\n") != std::string_view::npos) {
    AppendMarkdownLineSlowly(out, line);
    return;
  }
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    for (const char c : line) out += c == ' ' ? "&#32;" : "&#9;";
    return;
  }
  const std::size_t last = line.find_last_not_of(" \t") + 1;
  for (std::size_t i = 0; i < first; ++i) out += line[i] == ' ' ? "&#32;" : "&#9;";
  AppendEscaped(out, line.substr(first, last - first), MarkdownTable());
  for (std::size_t i = last; i < line.size(); ++i) out += line[i] == ' ' ? "&#32;" : "&#9;";
}

// The same for a line with lone breaks, each of which starts a physical line.
void AppendMarkdownLineSlowly(std::string& out, std::string_view line) {
  std::size_t lead = 0;
  std::size_t end = line.size();
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // A lone break starts a new physical line, whose indent is stripped too.
    const bool atStart = i == lead;
    if (blank(c) && atStart) {
      out += c == ' ' ? "&#32;" : "&#9;";
      ++lead;
      continue;
    }
    if (c == '\r' || c == '\n') {
      out += c;
      lead = i + 1;
      continue;
    }
    if (blank(c)) {
      std::size_t run = i;
      while (run < end && blank(line[run])) ++run;
      if (run == end || line[run] == '\r' || line[run] == '\n') {
        for (; i < run; ++i) out += line[i] == ' ' ? "&#32;" : "&#9;";
        --i;
        continue;
      }
    }
    if (IsAsciiPunct(c)) {
      out += '\\';
      out += c;
    } else {
      AppendByte(out, static_cast<std::uint8_t>(c));
    }
  }
}

// A text as one paragraph; each line break is "<br>" at the end of its
// physical line. A first line that is empty keeps the second on its physical
// line, since "<br>" alone there would open an HTML block.
// A text as one paragraph; each line break is "<br>" at the end of its
// physical line. A first line that is empty keeps the second on its physical
// line, since "<br>" alone there would open an HTML block. One pass, the
// same as AppendMarkdownLine line by line.
void AppendMarkdownText(std::string& out, std::string_view text) {
  const TEscapeTable& table = MarkdownTable();
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const std::size_t start = out.size();
  // "&#32;" is the longest form of a byte, "<br>\r\n" of a break.
  out.resize(start + text.size() * 5 + 16);
  char* to = out.data() + start;
  const auto put = [&to](std::string_view piece) {
    std::memcpy(to, piece.data(), piece.size());
    to += piece.size();
  };
  const auto entity = [&](char c) { put(c == ' ' ? std::string_view("&#32;") : "&#9;"); };
  bool lineStart = true;
  std::size_t i = 0;
  if (text.substr(0, 2) == "\r\n") {
    put("<br>");
    i = 2;
  }
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      put("<br>\r\n");
      i += 2;
      lineStart = true;
      continue;
    }
    if (c == '\r' || c == '\n') {
      *to++ = c;
      ++i;
      lineStart = true;
      continue;
    }
    if (blank(c)) {
      std::size_t run = i;
      while (run < text.size() && blank(text[run])) ++run;
      const bool lineEnd = run == text.size() || text[run] == '\r' || text[run] == '\n';
      for (; i < run; ++i) {
        if (lineStart || lineEnd)
          entity(text[i]);
        else
          *to++ = text[i];
      }
      continue;
    }
    lineStart = false;
    const auto b = static_cast<std::uint8_t>(c);
    std::memcpy(to, table.Bytes[b].data(), 8);
    to += table.Length[b];
    ++i;
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

}  // namespace

void WriteMarkdown(const TFLDGroups& groups, TExportScope scope, TChunkedOut& out) {
  bool first = true;
  ForEachRecord(groups, scope, [&](const TFLDGroup& group, const TFLDItem* page) {
    std::string& buffer = out.Buffer();
    if (!first) buffer += "\r\n";
    first = false;
    const std::string name = OneLine(page != nullptr ? page->Name : group.Name);
    buffer += page != nullptr ? "##" : "#";
    if (!name.empty()) {
      buffer += ' ';
      AppendMarkdownLine(buffer, name);
    }
    buffer += "\r\n";
    const std::string& text = page != nullptr ? page->Text : group.Text;
    if (!text.empty()) {
      buffer += "\r\n";
      AppendMarkdownText(buffer, text);
      buffer += "\r\n";
    }
    out.MaybeFlush();
  });
}

}  // namespace folion::exporting
