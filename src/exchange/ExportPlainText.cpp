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

// The text's lines as UTF-8, each CR LF kept, and a backslash before each
// line NeedsTextEscape names: one pass, which stops only at a CR.
void AppendTextLines(std::string& out, std::string_view text) {
  static const TEscapeTable table = [] {
    TEscapeTable utf8 = MakeEscapeTable(Utf8Of);
    utf8.MarkSpecial('\r');
    return utf8;
  }();
  // Three bytes of UTF-8 a byte at most, and a backslash a line.
  char* to = RoomFor(out, text.size() + 1, table.MaxLength + 1);
  const auto lineStart = [&](std::size_t at) {
    if (at == text.size()) return;
    const char c = text[at];
    if (c != '\\' && c != '=' && c != '-') return;
    const std::size_t end = text.find("\r\n", at);
    if (NeedsTextEscape(text.substr(at, end == std::string_view::npos ? end : end - at)))
      *to++ = '\\';
  };
  lineStart(0);
  for (std::size_t i = 0;;) {
    i = PutPlain(to, text, i, table);
    if (i == text.size()) break;
    *to++ = '\r';
    if (++i < text.size() && text[i] == '\n') {
      *to++ = '\n';
      lineStart(++i);
    }
  }
  EndPut(out, to);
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
    AppendTextLines(buffer, page != nullptr ? page->Text : group.Text);
    buffer += "\r\n\r\n";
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
// line, since "<br>" alone there would open an HTML block. One pass, the
// same as AppendMarkdownLine line by line; it stops only at the breaks.
void AppendMarkdownText(std::string& out, std::string_view text) {
  static const TEscapeTable table = [] {
    TEscapeTable markdown = MarkdownTable();
    markdown.MarkSpecial('\r');
    markdown.MarkSpecial('\n');
    return markdown;
  }();
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // "&#32;" is the longest form of a byte, "<br>\r\n" of a break.
  char* to = RoomFor(out, text.size() + 2, 5);
  const auto put = [&to](std::string_view piece) {
    std::memcpy(to, piece.data(), piece.size());
    to += piece.size();
  };
  const auto entity = [&](char c) { put(c == ' ' ? std::string_view("&#32;") : "&#9;"); };
  std::size_t i = 0;
  if (text.substr(0, 2) == "\r\n") {
    put("<br>");
    i = 2;
  }
  for (;;) {
    // A physical line: the blanks that start or end it as references.
    for (; i < text.size() && blank(text[i]); ++i) entity(text[i]);
    const std::size_t body = i;
    i = PutPlain(to, text, i, table);
    std::size_t end = i;
    while (end > body && blank(text[end - 1])) --end;
    // Blanks went out as themselves, a byte each.
    to -= i - end;
    for (; end < i; ++end) entity(text[end]);
    if (i == text.size()) break;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      put("<br>\r\n");
      i += 2;
    } else {
      *to++ = text[i++];
    }
  }
  EndPut(out, to);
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
