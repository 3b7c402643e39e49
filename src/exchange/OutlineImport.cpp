#include "OutlineImport.h"

#include "CodePage1250.h"

namespace folion {

namespace {

constexpr std::size_t kLostSampleSize = 8;

// One code point from UTF-8 at i, advancing i; an ill-formed sequence reads
// as U+FFFD and one byte.
char32_t NextCodePoint(std::string_view utf8, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(utf8[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int length = 0;
  char32_t c = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    c = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + static_cast<std::size_t>(length) > utf8.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(length);
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

EImportError ImportError(const std::string& source, const std::string& message, std::int64_t line,
                         std::int64_t column) {
  std::string text = "Soubor \"" + source + "\"";
  if (line > 0) {
    text += ", řádek " + std::to_string(line);
    if (column > 0) text += ", sloupec " + std::to_string(column);
  }
  return EImportError(text + ": " + message);
}

std::string TImportReport::Describe() const {
  std::string text;
  if (Flattened > 0)
    text += "Hlubší úrovně stromu byly sloučeny do stran (" + std::to_string(Flattened) +
            "× jméno s cestou, např. „Rodič / Dítě“).";
  if (LostCharacters > 0) {
    if (!text.empty()) text += ' ';
    std::string sample;
    for (const char32_t c : LostSample) AppendUtf8(sample, c);
    text += "Znaky mimo kódovou stránku Windows-1250 byly nahrazeny otazníkem (" +
            std::to_string(LostCharacters) + "×: " + sample + ").";
  }
  return text;
}

std::string StoredText(std::string_view utf8, TImportReport& report) {
  std::string stored;
  stored.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      stored += static_cast<char>(b);
      ++i;
      continue;
    }
    const char32_t c = NextCodePoint(utf8, i);
    const std::uint8_t byte = UnicodeToCp1250(c);
    if (byte == '?') {
      ++report.LostCharacters;
      if (report.LostSample.size() < kLostSampleSize &&
          report.LostSample.find(c) == std::u32string::npos)
        report.LostSample += c;
    }
    stored += static_cast<char>(byte);
  }
  return stored;
}

std::string WindowsBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

void TOutlineBuilder::Begin(std::string_view name, std::string_view text, bool exactBreaks,
                            std::optional<std::uint8_t> tag) {
  TImportReport& report = result_.Report;
  const std::string stored =
      StoredText(exactBreaks ? std::string(text) : WindowsBreaks(text), report);
  if (path_.empty()) {
    auto group = std::make_unique<TFLDGroup>();
    group->Name = StoredText(name, report);
    group->Text = stored;
    if (tag) group->Tag = *tag;
    result_.Groups.Add(std::move(group));
    path_.emplace_back();
    return;
  }
  std::string pageName;
  if (path_.size() >= 2) {
    ++report.Flattened;
    for (std::size_t k = 1; k < path_.size(); ++k) pageName += path_[k] + " / ";
  }
  pageName += name;
  path_.emplace_back(name);
  auto item = std::make_unique<TFLDItem>();
  item->Name = StoredText(pageName, report);
  item->Text = stored;
  result_.Groups.Get(result_.Groups.Count() - 1).Items.Add(std::move(item));
}

void TOutlineBuilder::End() {
  if (!path_.empty()) path_.pop_back();
}

TImportResult TOutlineBuilder::Finish() {
  path_.clear();
  return std::move(result_);
}

}  // namespace folion
