// HTML and OPML exports.
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "ExportSupport.h"

namespace folion::exporting {

namespace {

// Characters a markup cannot carry: XML 1.0 none of C0 but tab and the
// breaks; HTML not DEL and C1 either.
bool IsControl(std::uint8_t byte, bool html) {
  const char32_t c = Cp1250ToUnicode(byte);
  if (c < 0x20) return c != '\t' && c != '\r' && c != '\n';
  return html && (c == 0x7F || (c >= 0x80 && c < 0xA0));
}

// The entity a markup character needs; '"' only inside an attribute.
std::string_view Entity(char c, bool attribute) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return attribute ? "&quot;" : "";
    default:
      return "";
  }
}

// How a byte goes out in markup; what the markup cannot carry becomes
// U+FFFD. attribute: XML attributes, where breaks and tabs are references;
// otherwise HTML text, where every break is a newline.
std::string MarkupForm(std::uint8_t b, bool attribute) {
  const std::string_view entity = Entity(static_cast<char>(b), attribute);
  if (!entity.empty()) return std::string(entity);
  if (attribute && (b == '\r' || b == '\n' || b == '\t'))
    return b == '\r' ? "&#13;" : b == '\n' ? "&#10;" : "&#9;";
  if (b == '\r') return "\n";
  if (IsControl(b, !attribute)) return "\xEF\xBF\xBD";
  return Utf8Of(b);
}

TEscapeTable MarkupTable(bool attribute) {
  return MakeEscapeTable([attribute](std::uint8_t b) { return MarkupForm(b, attribute); });
}

void AppendAttribute(std::string& out, std::string_view bytes) {
  static const TEscapeTable table = MarkupTable(true);
  AppendEscaped(out, bytes, table);
}

// HTML text: CR LF is one break, which goes out as its LF alone; the loop
// stops only at a CR.
void AppendHtml(std::string& out, std::string_view bytes) {
  static const TEscapeTable table = [] {
    TEscapeTable html = MarkupTable(false);
    html.MarkSpecial('\r');
    return html;
  }();
  char* to = RoomFor(out, bytes.size(), table.MaxLength);
  for (std::size_t i = 0;;) {
    i = PutPlain(to, bytes, i, table);
    if (i == bytes.size()) break;
    if (++i == bytes.size() || bytes[i] != '\n') *to++ = '\n';
  }
  EndPut(out, to);
}

// The title, already UTF-8.
void AppendUtf8Markup(std::string& out, std::string_view utf8) {
  for (const char c : utf8) {
    const std::string_view entity = Entity(c, true);
    if (entity.empty())
      out += c;
    else
      out += entity;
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

void AppendNumber(std::string& out, std::int32_t n) {
  std::array<char, 12> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  out.append(digits.data(), end);
}

// "s1" for the first group (i -1), "s1-2" for its second page: written in
// place, since a page's id goes out beside every page.
// Group then page, as every position in the outline is given; its one caller
// passes its own pair on in that order.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void AppendId(std::string& out, std::int32_t g, std::int32_t i) {
  out += 's';
  AppendNumber(out, g + 1);
  if (i < 0) return;
  out += '-';
  AppendNumber(out, i + 1);
}

// before, the id, after: the tags around an id.
void AppendWithId(std::string& out, std::string_view before, std::int32_t g, std::int32_t i,
                  std::string_view after) {
  out += before;
  AppendId(out, g, i);
  out += after;
}

}  // namespace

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
      AppendWithId(buffer, "<li><a href=\"#", g, -1, "\">");
      AppendTagSwatch(buffer, group.Tag);
      AppendHtml(buffer, OneLine(group.Name));
      buffer += "</a>";
      if (group.Items.Count() > 0) {
        buffer += "\n<ul>\n";
        for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
          AppendWithId(buffer, "<li><a href=\"#", g, i, "\">");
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
    AppendWithId(buffer, "<article id=\"", g, i, "\">\n<h3>");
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
      AppendWithId(buffer, "<section id=\"", g, -1, "\">\n<h2>");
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

namespace {

// The record's name and text: swapped, the OPML round trip test sees the
// name and the note change places.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void AppendOutline(std::string& out, std::string_view name, std::string_view text) {
  out += "<outline text=\"";
  AppendAttribute(out, name);
  out += '"';
  if (!text.empty()) {
    out += " _note=\"";
    AppendAttribute(out, text);
    out += '"';
  }
}

}  // namespace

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

}  // namespace folion::exporting
