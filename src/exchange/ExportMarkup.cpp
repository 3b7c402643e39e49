// HTML and OPML exports.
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

namespace {

// The record's name and text: swapped, the export tests see the title and
// the note change places.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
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
