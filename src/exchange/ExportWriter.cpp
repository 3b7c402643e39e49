#include "ExportWriter.h"

#include <array>
#include <cctype>
#include <cstring>
#include <functional>

#include "BinaryFile.h"
#include "CodePage1250.h"
#include "Document.h"

namespace folion {

namespace {

// The UTF-8 form of every byte, built once.
struct TUtf8Table {
  std::array<std::array<char, 4>, 256> Bytes{};
  std::array<std::uint8_t, 256> Length{};

  TUtf8Table() {
    for (int b = 0; b < 256; ++b) {
      const char32_t c = Cp1250ToUnicode(static_cast<std::uint8_t>(b));
      auto& out = Bytes[static_cast<std::size_t>(b)];
      auto& length = Length[static_cast<std::size_t>(b)];
      if (c < 0x80) {
        out[0] = static_cast<char>(c);
        length = 1;
      } else if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        length = 2;
      } else {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        length = 3;
      }
    }
  }
};

const TUtf8Table& Utf8Table() {
  static const TUtf8Table table;
  return table;
}

// What each byte becomes in an output: up to 8 bytes.
struct TEscapeTable {
  std::array<std::array<char, 8>, 256> Bytes{};
  std::array<std::uint8_t, 256> Length{};
  std::size_t MaxLength = 0;

  void Set(std::uint8_t byte, std::string_view text) {
    std::copy(text.begin(), text.end(), Bytes[byte].begin());
    Length[byte] = static_cast<std::uint8_t>(text.size());
    MaxLength = std::max(MaxLength, text.size());
  }
};

// Appends bytes through a table in one pass over a buffer grown once.
void AppendEscaped(std::string& out, std::string_view bytes, const TEscapeTable& table) {
  const std::size_t start = out.size();
  // Room for the longest forms, and for the last copy's full eight bytes.
  out.resize(start + bytes.size() * table.MaxLength + 8);
  char* to = out.data() + start;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    const auto& form = table.Bytes[b];
    // Eight bytes copied whatever the length: one move, no branch.
    std::memcpy(to, form.data(), 8);
    to += table.Length[b];
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

TEscapeTable MakeEscapeTable(const std::function<std::string(std::uint8_t)>& form) {
  TEscapeTable table;
  for (int b = 0; b < 256; ++b)
    table.Set(static_cast<std::uint8_t>(b), form(static_cast<std::uint8_t>(b)));
  return table;
}

std::string Utf8Of(std::uint8_t byte) {
  const TUtf8Table& table = Utf8Table();
  return std::string(table.Bytes[byte].data(), table.Length[byte]);
}

void AppendByte(std::string& out, std::uint8_t byte) {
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
    if (!buffer_.empty()) sink_.Write(buffer_);
    buffer_.clear();
  }

 private:
  TExportSink& sink_;
  std::string buffer_;
};

// Calls f(group, page) for every record in scope, in document order; page is
// null for a group's own record.
template <class F>
void ForEachRecord(const TFLDGroups& groups, TExportScope scope, F f) {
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

// Splits Windows text at CR LF; lone CR and LF stay inside their line.
template <class F>
void ForEachLine(std::string_view text, F f) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      f(text.substr(start), true);
      return;
    }
    f(text.substr(start, end - start), false);
    start = end + 2;
  }
}

// --- Plain text --------------------------------------------------------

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

// Names are one line; a break inside one becomes a space.
std::string OneLine(std::string_view name) {
  std::string line(name);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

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

// --- HTML and OPML -----------------------------------------------------

// Characters a markup cannot carry: XML 1.0 none of C0 but tab and the
// breaks; HTML not DEL and C1 either.
bool IsControl(std::uint8_t byte, bool html) {
  const char32_t c = Cp1250ToUnicode(byte);
  if (c < 0x20) return c != '\t' && c != '\r' && c != '\n';
  return html && (c == 0x7F || (c >= 0x80 && c < 0xA0));
}

// Markup escapes; what the markup cannot carry becomes U+FFFD. breaks: how
// CR and LF go out (HTML: newlines, XML attributes: references).
enum class TBreaks : std::uint8_t { Newline, CharacterReference };

void AppendMarkupSlowly(std::string& out, std::string_view bytes, bool attribute, TBreaks breaks);

TEscapeTable MarkupTable(bool attribute, TBreaks breaks) {
  return MakeEscapeTable([&](std::uint8_t b) {
    std::string one;
    AppendMarkupSlowly(one, std::string_view(reinterpret_cast<const char*>(&b), 1), attribute,
                       breaks);
    return one;
  });
}

void AppendMarkup(std::string& out, std::string_view bytes, bool attribute, TBreaks breaks) {
  static const TEscapeTable htmlText = MarkupTable(false, TBreaks::Newline);
  static const TEscapeTable xmlAttribute = MarkupTable(true, TBreaks::CharacterReference);
  if (breaks == TBreaks::CharacterReference && attribute) {
    AppendEscaped(out, bytes, xmlAttribute);
    return;
  }
  if (!attribute) {
    // CR LF is one break: each CR LF goes out as its LF alone.
    std::size_t start = 0;
    for (std::size_t crlf; (crlf = bytes.find("\r\n", start)) != std::string_view::npos;
         start = crlf + 1)
      AppendEscaped(out, bytes.substr(start, crlf - start), htmlText);
    AppendEscaped(out, bytes.substr(start), htmlText);
    return;
  }
  AppendMarkupSlowly(out, bytes, attribute, breaks);
}

void AppendMarkupSlowly(std::string& out, std::string_view bytes, bool attribute, TBreaks breaks) {
  const bool html = breaks == TBreaks::Newline;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    switch (b) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        if (attribute)
          out += "&quot;";
        else
          out += '"';
        break;
      case '\r':
      case '\n':
        if (breaks == TBreaks::CharacterReference) {
          out += b == '\r' ? "&#13;" : "&#10;";
        } else {
          out += '\n';
          if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        }
        break;
      case '\t':
        out += attribute ? "&#9;" : "\t";
        break;
      default:
        if (IsControl(b, html))
          out += "\xEF\xBF\xBD";
        else
          AppendByte(out, b);
    }
  }
}

void AppendHtml(std::string& out, std::string_view bytes) {
  AppendMarkup(out, bytes, false, TBreaks::Newline);
}

void AppendUtf8Markup(std::string& out, std::string_view utf8) {
  for (const char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

constexpr std::string_view kHtmlStyle =
    "body{font-family:sans-serif;max-width:50em;margin:2em auto;padding:0 1em;line-height:1.4}"
    "nav ul{list-style:none;padding-left:1.2em}"
    ".tag{display:inline-block;width:.8em;height:.8em;margin-right:.4em;border:1px solid #444;"
    "border-radius:2px}"
    "section{margin-top:2em}"
    ".text{white-space:pre-wrap;font-family:monospace}";

void AppendTagSwatch(std::string& out, std::uint8_t tag) {
  const std::string_view colour = TagColour(tag);
  if (colour.empty()) return;
  out += "<span class=\"tag\" style=\"background:";
  out += colour;
  out += "\"></span>";
}

void AppendHtmlText(std::string& out, std::string_view text) {
  if (text.empty()) return;
  out += "<div class=\"text\">";
  AppendHtml(out, text);
  out += "</div>\n";
}

std::string GroupId(std::int32_t g) { return "s" + std::to_string(g + 1); }
std::string PageId(std::int32_t g, std::int32_t i) {
  return GroupId(g) + "-" + std::to_string(i + 1);
}

void WriteHtml(const TFLDGroups& groups, const std::string& title, TExportScope scope,
               TChunkedOut& out) {
  std::string& head = out.Buffer();
  head += "<!DOCTYPE html>\n<html lang=\"cs\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendUtf8Markup(head, title);
  head += "</title>\n<style>";
  head += kHtmlStyle;
  head += "</style>\n</head>\n<body>\n<h1>";
  AppendUtf8Markup(head, title);
  head += "</h1>\n";

  const bool pageOnly = scope.Group >= 0 && scope.Page >= 0;
  const std::int32_t first = scope.Group >= 0 ? scope.Group : 0;
  const std::int32_t last = scope.Group >= 0 ? scope.Group + 1 : groups.Count();
  if (!pageOnly) {
    head += "<nav>\n<h2>Obsah</h2>\n<ul>\n";
    for (std::int32_t g = first; g < last; ++g) {
      const TFLDGroup& group = groups.Get(g);
      std::string& buffer = out.Buffer();
      buffer += "<li><a href=\"#" + GroupId(g) + "\">";
      AppendTagSwatch(buffer, group.Tag);
      AppendHtml(buffer, OneLine(group.Name));
      buffer += "</a>";
      if (group.Items.Count() > 0) {
        buffer += "\n<ul>\n";
        for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
          buffer += "<li><a href=\"#" + PageId(g, i) + "\">";
          AppendHtml(buffer, OneLine(group.Items.Get(i).Name));
          buffer += "</a></li>\n";
        }
        buffer += "</ul>\n";
      }
      buffer += "</li>\n";
      out.MaybeFlush();
    }
    out.Buffer() += "</ul>\n</nav>\n";
  }
  out.Buffer() += "<main>\n";
  const auto page = [&](std::int32_t g, std::int32_t i) {
    const TFLDItem& item = groups.Get(g).Items.Get(i);
    std::string& buffer = out.Buffer();
    buffer += "<article id=\"" + PageId(g, i) + "\">\n<h3>";
    AppendHtml(buffer, OneLine(item.Name));
    buffer += "</h3>\n";
    AppendHtmlText(buffer, item.Text);
    buffer += "</article>\n";
    out.MaybeFlush();
  };
  if (pageOnly) {
    page(scope.Group, scope.Page);
  } else {
    for (std::int32_t g = first; g < last; ++g) {
      const TFLDGroup& group = groups.Get(g);
      std::string& buffer = out.Buffer();
      buffer += "<section id=\"" + GroupId(g) + "\">\n<h2>";
      AppendTagSwatch(buffer, group.Tag);
      AppendHtml(buffer, OneLine(group.Name));
      buffer += "</h2>\n";
      AppendHtmlText(buffer, group.Text);
      for (std::int32_t i = 0; i < group.Items.Count(); ++i) page(g, i);
      out.Buffer() += "</section>\n";
    }
  }
  out.Buffer() += "</main>\n</body>\n</html>\n";
}

void AppendOutline(std::string& out, std::string_view name, std::string_view text) {
  out += "<outline text=\"";
  AppendMarkup(out, name, true, TBreaks::CharacterReference);
  out += '"';
  if (!text.empty()) {
    out += " _note=\"";
    AppendMarkup(out, text, true, TBreaks::CharacterReference);
    out += '"';
  }
}

void WriteOpml(const TFLDGroups& groups, const std::string& title, TExportScope scope,
               TChunkedOut& out) {
  std::string& head = out.Buffer();
  head += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">\n<head>\n<title>";
  AppendUtf8Markup(head, title);
  head += "</title>\n</head>\n<body>\n";
  if (scope.Group >= 0 && scope.Page >= 0) {
    const TFLDItem& item = groups.Get(scope.Group).Items.Get(scope.Page);
    AppendOutline(out.Buffer(), item.Name, item.Text);
    out.Buffer() += "/>\n";
  } else {
    const std::int32_t first = scope.Group >= 0 ? scope.Group : 0;
    const std::int32_t last = scope.Group >= 0 ? scope.Group + 1 : groups.Count();
    for (std::int32_t g = first; g < last; ++g) {
      const TFLDGroup& group = groups.Get(g);
      std::string& buffer = out.Buffer();
      AppendOutline(buffer, group.Name, group.Text);
      // Our own attribute; it also tells the reader the texts' breaks are
      // exactly as stored.
      buffer += " folionTag=\"" + std::to_string(group.Tag) + "\"";
      if (group.Items.Count() == 0) {
        buffer += "/>\n";
        continue;
      }
      buffer += ">\n";
      for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
        const TFLDItem& item = group.Items.Get(i);
        AppendOutline(out.Buffer(), item.Name, item.Text);
        out.Buffer() += "/>\n";
        out.MaybeFlush();
      }
      out.Buffer() += "</outline>\n";
    }
  }
  out.Buffer() += "</body>\n</opml>\n";
}

class TFileSink final : public TExportSink {
 public:
  explicit TFileSink(TBinaryFile& file) : file_(file) {}
  void Write(std::string_view bytes) override { file_.WriteString(bytes); }

 private:
  TBinaryFile& file_;
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

void AppendUtf8(std::string& out, std::string_view bytes) {
  static const TEscapeTable table = MakeEscapeTable(Utf8Of);
  AppendEscaped(out, bytes, table);
}

std::string_view TagColour(std::uint8_t tag) {
  constexpr std::string_view kColours[] = {"#f0c800", "#d02020", "#20a020",
                                           "#2050d0", "#c020c0", "#20b0c0"};
  return tag < std::size(kColours) ? kColours[tag] : std::string_view();
}

std::optional<TExportFormat> ExportFormatFromName(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower == "txt") return TExportFormat::Text;
  if (lower == "md") return TExportFormat::Markdown;
  if (lower == "html" || lower == "htm") return TExportFormat::Html;
  if (lower == "opml") return TExportFormat::Opml;
  if (lower == "pdf") return TExportFormat::Pdf;
  return std::nullopt;
}

std::optional<TExportFormat> ExportFormatOfFile(std::string_view fileName) {
  const std::string_view ext = ExtractFileExt(fileName);
  if (ext.size() < 2) return std::nullopt;
  return ExportFormatFromName(ext.substr(1));
}

std::string_view ExportFormatName(TExportFormat format) {
  switch (format) {
    case TExportFormat::Text:
      return "txt";
    case TExportFormat::Markdown:
      return "md";
    case TExportFormat::Html:
      return "html";
    case TExportFormat::Opml:
      return "opml";
    case TExportFormat::Pdf:
      break;
  }
  return "pdf";
}

void CheckExportScope(const TFLDGroups& groups, TExportScope scope) {
  if (scope.Group < 0) {
    if (scope.Page >= 0) throw EExportScopeError("Strana bez skupiny.");
    return;
  }
  if (scope.Group >= groups.Count())
    throw EExportScopeError("Dokument nemá skupinu " + std::to_string(scope.Group + 1) + ".");
  if (scope.Page >= groups.Get(scope.Group).Items.Count())
    throw EExportScopeError("Skupina " + std::to_string(scope.Group + 1) + " nemá stranu " +
                            std::to_string(scope.Page + 1) + ".");
}

void WriteTextExport(TExportFormat format, const TFLDGroups& groups, const std::string& title,
                     TExportScope scope, TExportSink& sink) {
  CheckExportScope(groups, scope);
  TChunkedOut out(sink);
  switch (format) {
    case TExportFormat::Text:
      WritePlainText(groups, scope, out);
      break;
    case TExportFormat::Markdown:
      WriteMarkdown(groups, scope, out);
      break;
    case TExportFormat::Html:
      WriteHtml(groups, title, scope, out);
      break;
    case TExportFormat::Opml:
      WriteOpml(groups, title, scope, out);
      break;
    case TExportFormat::Pdf:
      throw std::logic_error("PDF is not a text format");
  }
  out.Flush();
}

void ExportTextFile(TExportFormat format, const TFLDGroups& groups, const std::string& title,
                    TExportScope scope, const std::string& fileName) {
  CheckExportScope(groups, scope);
  TBinaryFile file(fileName, bmWrite);
  TFileSink sink(file);
  WriteTextExport(format, groups, title, scope, sink);
  file.Commit();
}

}  // namespace folion
