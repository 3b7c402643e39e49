#include "OutlineImport.h"

namespace folion {

// The file's name and the message: swapped, every message would read wrongly.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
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
  if (!Lost.Empty()) {
    if (!text.empty()) text += ' ';
    text += "Znaky, které dokument nemůže obsahovat, jsou uloženy jako „?“ (" +
            CountOfCharacters(Lost.Count) + "): " + DescribeLostCharacters(Lost) + ".";
  }
  return text;
}

std::string StoredText(std::string_view utf8, TImportReport& report) {
  return Utf8ToStored(utf8, &report.Lost);
}

std::string StoredText(std::u16string_view utf16, TImportReport& report) {
  return Utf16ToStored(utf16, &report.Lost);
}

namespace {

template <class C>
std::basic_string<C> BreaksAsCrLf(std::basic_string_view<C> text) {
  std::basic_string<C> out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const C c = text[i];
    if (c == C('\r')) {
      out += C('\r');
      out += C('\n');
      if (i + 1 < text.size() && text[i + 1] == C('\n')) ++i;
    } else if (c == C('\n')) {
      out += C('\r');
      out += C('\n');
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string WindowsBreaks(std::string_view text) { return BreaksAsCrLf(text); }
std::u16string WindowsBreaks(std::u16string_view text) { return BreaksAsCrLf(text); }

void TOutlineBuilder::Begin(std::string_view name, std::string_view text, bool exactBreaks,
                            std::optional<std::uint8_t> tag) {
  Add(name, StoredText(exactBreaks ? std::string(text) : WindowsBreaks(text), result_.Report), tag);
}

void TOutlineBuilder::Begin(std::string_view name, std::u16string_view text, bool exactBreaks,
                            std::optional<std::uint8_t> tag) {
  Add(name,
      exactBreaks ? StoredText(text, result_.Report)
                  : StoredText(WindowsBreaks(text), result_.Report),
      tag);
}

void TOutlineBuilder::Add(std::string_view name, std::string stored,
                          std::optional<std::uint8_t> tag) {
  TImportReport& report = result_.Report;
  if (path_.empty()) {
    auto group = std::make_unique<TFLDGroup>();
    group->Name = StoredText(name, report);
    group->Text = std::move(stored);
    // Shown open, as a page list opens: what came in is in view.
    group->Expanded = true;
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
  item->Text = std::move(stored);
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
