#include "TextImport.h"

#include <cstdint>
#include <vector>

#include "Utf8.h"

namespace folion {

namespace {

std::string_view SkipBom(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes;
}

// The file's lines: split at CR LF when it has one (then a lone CR or LF is
// part of a line, as a record may hold it), else at LF, else at CR. A break at
// the very end ends the last line.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::string_view breakMark = "\r\n";
  if (bytes.find("\r\n") == std::string_view::npos)
    breakMark = bytes.find('\n') != std::string_view::npos ? "\n" : "\r";
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find(breakMark, start);
    if (end == std::string_view::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + breakMark.size();
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string_view>& lines, std::size_t first,
                      std::size_t last) {
  std::string text;
  for (std::size_t k = first; k < last; ++k) {
    if (k > first) text += "\r\n";
    text += lines[k];
  }
  return text;
}

// --- Plain text --------------------------------------------------------

int UnderlineLevel(std::string_view line) {
  if (line.empty()) return 0;
  const char c = line.front();
  if ((c != '=' && c != '-') || line.find_first_not_of(c) != std::string_view::npos) return 0;
  return c == '=' ? 1 : 2;
}

std::string_view Unescaped(std::string_view line) {
  if (!line.empty() && line.front() == '\\') line.remove_prefix(1);
  return line;
}

// A record's text: lines [first, last), the blank line before the next
// heading dropped, the escapes taken off.
std::string TextOfLines(const std::vector<std::string_view>& lines, std::size_t first,
                        std::size_t last) {
  if (last > first && lines[last - 1].empty()) --last;
  std::string text;
  for (std::size_t k = first; k < last; ++k) {
    if (k > first) text += "\r\n";
    text += Unescaped(lines[k]);
  }
  return text;
}

// --- Markdown ----------------------------------------------------------

bool IsAsciiPunct(char c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

// A reference to no character (NUL, a surrogate, beyond U+10FFFF) is read
// as U+FFFD.
void AppendCodePoint(std::string& out, std::uint32_t c) {
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  AppendUtf8(out, c);
}

// A numeric character reference at i ("&#32;", "&#x20;"): its length, 0 if
// there is none.
std::size_t CharacterReference(std::string_view text, std::size_t i, std::uint32_t& code) {
  if (text.substr(i, 2) != "&#") return 0;
  std::size_t k = i + 2;
  const bool hex = k < text.size() && (text[k] == 'x' || text[k] == 'X');
  if (hex) ++k;
  const std::size_t digits = k;
  code = 0;
  while (k < text.size() && k - digits < 7) {
    const char c = text[k];
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (hex && c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (value < 0) break;
    code = code * (hex ? 16U : 10U) + static_cast<std::uint32_t>(value);
    ++k;
  }
  if (k == digits || k >= text.size() || text[k] != ';') return 0;
  return k + 1 - i;
}

// A hard break: "<br>", "<br/>" or "<br />".
std::size_t LineBreakTag(std::string_view text, std::size_t i) {
  for (const std::string_view tag : {"<br>", "<br/>", "<br />"})
    if (text.substr(i, tag.size()) == tag) return tag.size();
  return 0;
}

// Inline Markdown back to its text: backslash escapes, numeric references
// and "<br>" breaks. Anything else stays as written.
std::string MarkdownInline(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && IsAsciiPunct(text[i + 1])) {
      out += text[i + 1];
      i += 2;
      continue;
    }
    std::uint32_t code = 0;
    if (const std::size_t length = CharacterReference(text, i, code)) {
      AppendCodePoint(out, code);
      i += length;
      continue;
    }
    if (const std::size_t length = LineBreakTag(text, i)) {
      out += "\r\n";
      i += length;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

bool EndsWithBreakTag(std::string_view line) {
  for (const std::string_view tag : {"<br>", "<br/>", "<br />"})
    if (line.size() >= tag.size() && line.substr(line.size() - tag.size()) == tag) {
      // An escaped "<" is text.
      const std::size_t at = line.size() - tag.size();
      std::size_t slashes = 0;
      while (at > slashes && line[at - slashes - 1] == '\\') ++slashes;
      return slashes % 2 == 0;
    }
  return false;
}

// An ATX heading's level and name, or level 0.
int HeadingLevel(std::string_view line, std::string_view& name) {
  std::size_t hashes = 0;
  while (hashes < line.size() && line[hashes] == '#') ++hashes;
  if (hashes == 0 || hashes > 6) return 0;
  if (hashes < line.size() && line[hashes] != ' ' && line[hashes] != '\t') return 0;
  name = line.substr(std::min(line.size(), hashes + 1));
  return static_cast<int>(hashes);
}

}  // namespace

void CheckUtf8Text(std::string_view bytes, const std::string& source) {
  std::int64_t line = 1;
  std::int64_t column = 1;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 1;
    if (b == 0) throw ImportError(source, "Soubor není text (obsahuje nulový bajt).", line, column);
    if (b >= 0x80) {
      length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
      bool good =
          length >= 2 && i + length <= bytes.size() && !(b == 0xC0 || b == 0xC1) && b < 0xF5;
      for (std::size_t k = 1; good && k < length; ++k)
        good = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
      if (!good) throw ImportError(source, "Soubor není v kódování UTF-8.", line, column);
    }
    if (b == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    i += length;
  }
}

TImportResult ReadTextImport(std::string_view bytes, const std::string& source) {
  CheckUtf8Text(bytes, source);
  const std::vector<std::string_view> lines = SplitLines(SkipBom(bytes));
  std::vector<std::size_t> underlines;
  for (std::size_t k = 1; k < lines.size(); ++k)
    if (UnderlineLevel(lines[k]) != 0) underlines.push_back(k);

  TOutlineBuilder builder;
  const auto record = [&](int level, std::string_view name, const std::string& text) {
    if (level == 1 || builder.Depth() == 0) {
      builder.End();
      builder.Begin(level == 1 ? name : std::string_view(), level == 1 ? text : std::string(),
                    true);
      if (level == 1) return;
    }
    builder.Begin(name, text, true);
    builder.End();
  };
  // What comes before the first heading.
  const std::size_t firstHeading = underlines.empty() ? lines.size() : underlines.front() - 1;
  if (underlines.empty() ||
      JoinLines(lines, 0, firstHeading).find_first_not_of("\r\n") != std::string::npos)
    record(1, {}, TextOfLines(lines, 0, firstHeading));
  for (std::size_t u = 0; u < underlines.size(); ++u) {
    const std::size_t k = underlines[u];
    std::size_t first = k + 1;
    if (first < lines.size() && lines[first].empty()) ++first;
    const std::size_t last = u + 1 < underlines.size() ? underlines[u + 1] - 1 : lines.size();
    record(UnderlineLevel(lines[k]), Unescaped(lines[k - 1]),
           TextOfLines(lines, std::min(first, last), last));
  }
  builder.End();
  return builder.Finish();
}

TImportResult ReadMarkdownImport(std::string_view bytes, const std::string& source) {
  CheckUtf8Text(bytes, source);
  const std::vector<std::string_view> lines = SplitLines(SkipBom(bytes));

  TOutlineBuilder builder;
  std::string name;
  int level = 0;
  std::string text;
  bool inParagraph = false;
  bool started = false;
  // Headings below the pages' level lengthen the page's name by their path.
  std::vector<std::string> deeper;
  std::string pageName;
  std::size_t flattened = 0;
  const auto flush = [&] {
    if (!started) return;
    if (level <= 1) {
      builder.End();
      builder.Begin(name, text, true);
    } else {
      if (builder.Depth() == 0) builder.Begin({}, std::string_view(), true);
      builder.Begin(name, text, true);
      builder.End();
    }
  };
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string_view line = lines[k];
    std::string_view heading;
    if (const int found = HeadingLevel(line, heading)) {
      flush();
      started = true;
      text.clear();
      inParagraph = false;
      std::string title = MarkdownInline(heading);
      level = found;
      if (found <= 2) {
        deeper.clear();
        pageName = title;
        name = title;
      } else {
        deeper.resize(static_cast<std::size_t>(found - 2));
        deeper.back() = title;
        ++flattened;
        name = pageName;
        for (const std::string& part : deeper) name += " / " + part;
      }
      continue;
    }
    if (line.find_first_not_of(" \t") == std::string_view::npos) {
      inParagraph = false;
      continue;
    }
    started = true;
    // A paragraph after another one in the same record.
    if (!inParagraph && !text.empty()) text += "\r\n\r\n";
    // A physical line that ends in "<br>" has its break in the tag; any
    // other continues the paragraph on a new line, as it was written.
    const bool breakInTag = k > 0 && inParagraph && EndsWithBreakTag(lines[k - 1]);
    if (inParagraph && !breakInTag) text += "\r\n";
    inParagraph = true;
    text += MarkdownInline(line);
  }
  flush();
  builder.End();
  TImportResult result = builder.Finish();
  result.Report.Flattened += flattened;
  return result;
}

}  // namespace folion
