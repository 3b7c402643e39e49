// Writes the fuzzers' seed corpus with the document writers:
//   folion_fuzz_seeds FOLDER   ->  FOLDER/native/*.fld, FOLDER/legacy/*.tsd,
//                                  FOLDER/journal/*.journal
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "AppDocument.h"
#include "DocumentEditor.h"
#include "EditJournal.h"
#include "Journal.h"

namespace {

using folion::TAppDocument;
using folion::TFLDGroup;
using folion::TFLDItem;

// Builds groups with 0, 1 and 2 pages, so that empty, single and multiple page lists all occur.
void Outline(TAppDocument& d) {
  d.Groups.Clear();
  for (int g = 0; g < 3; ++g) {
    auto group = std::make_unique<TFLDGroup>();
    group->Name = "Skupina " + std::to_string(g + 1);
    group->Expanded = g % 2 == 0;
    group->Tag = static_cast<std::uint8_t>(g * 2);
    // Bytes above 0x7F are spelled as escapes, so the encoding of this source cannot change them.
    group->Text = "P\xF8\xEDli\x9A \x9Elu\x9Do\xE8k\xFD k\xF9\xF2\r\n";
    group->SelStart = g;
    group->SelLength = 1;
    for (int i = 0; i < g; ++i) {
      auto item = std::make_unique<TFLDItem>();
      // Only the second page of the last group reaches i == 1 and gets the leading tab.
      item->Name = (i == 1 ? "\t" : "") + std::string("Strana ") + std::to_string(i + 1);
      // Page 0 is a bare CR LF; page 1 has seven letters before it.
      item->Text = std::string(static_cast<std::size_t>(i) * 7, 'x') + "\r\n";
      item->SelStart = i;
      group->Items.Add(std::move(item));
    }
    d.Groups.Add(std::move(group));
  }
  // Both indices count from 0: group 2 is the only one with two pages, so page 1 exists only
  // there.
  d.CurrentGroup = 2;
  d.CurrentItem = 1;
}

// A journal of edits made through the editor on the new document, as the
// program records them; the last one a snapshot of the whole outline.
// payloads: the records' payloads as the journal fuzzer's 'P' input.
std::string SampleJournal(bool withSnapshot, std::string* payloads = nullptr) {
  using namespace folion;
  TAppDocument document;
  TDocumentEditor editor(document);
  editor.Reset([](TAppDocument& d) { d.New(); });
  std::string bytes = EncodeJournalHeader({1, 42, false, "(beze jména)", "", {}});
  std::uint64_t sequence = 0;
  struct TRecorder final : TEditObserver {
    TRecorder(TAppDocument& d, std::string& out, std::uint64_t& n) : doc(d), bytes(out), seq(n) {}
    void Applied(const TEdit& edit) override {
      const std::string payload = EncodeEdit(edit, doc);
      bytes += EncodeJournalRecord({seq++, 1000, payload});
      if (framed != nullptr) {
        framed->push_back(static_cast<char>(payload.size() & 0xFF));
        framed->push_back(static_cast<char>((payload.size() >> 8) & 0xFF));
        *framed += payload;
      }
    }
    std::string* framed = nullptr;
    TAppDocument& doc;
    std::string& bytes;
    std::uint64_t& seq;
  } recorder(document, bytes, sequence);
  if (payloads != nullptr) *payloads = "P";
  recorder.framed = payloads;
  editor.AddObserver(recorder);
  editor.ReplaceText({{0, 0}, 0, 0, "P\xF8\xEDli\x9A", TTextInput::tiTyping});
  auto page = std::make_unique<TFLDItem>();
  page->Name = "Strana 2";
  editor.AddPage(0, std::move(page));
  editor.Rename({0, 1}, "Druh\xE1");
  auto group = std::make_unique<TFLDGroup>();
  group->Name = "Skupina 2";
  editor.AddGroup(std::move(group));
  editor.SetPosition({1, -1});
  editor.Delete({0, 0});
  editor.Undo();
  if (withSnapshot) editor.Reset([](TAppDocument& d) { Outline(d); });
  editor.RemoveObserver(recorder);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder / "native");
  std::filesystem::create_directories(folder / "legacy");
  const std::pair<const char*, std::function<void(TAppDocument&)>> documents[] = {
      {"default", [](TAppDocument& d) { d.New(); }},
      {"empty",
       [](TAppDocument& d) {
         d.Groups.Clear();
         d.CurrentGroup = d.CurrentItem = -1;
       }},
      {"outline", Outline},
      {"long-name",
       [](TAppDocument& d) {
         d.New();
         d.Groups.Get(0).Name = std::string(255, 'n');
         d.Groups.Get(0).Items.Get(0).Text = std::string(600, 't');
       }},
  };
  try {
    for (const auto& [name, fill] : documents) {
      TAppDocument document;
      fill(document);
      document.SetFileName((folder / "native" / (std::string(name) + ".fld")).string());
      document.Save();
      document.SetFileName((folder / "legacy" / (std::string(name) + ".tsd")).string());
      document.Save();
    }
    std::filesystem::create_directories(folder / "journal");
    std::string payloads;
    const std::pair<const char*, std::string> journals[] = {
        {"edits.journal", SampleJournal(false, &payloads)},
        {"snapshot.journal", SampleJournal(true)},
        {"edits.payloads", payloads}};
    for (const auto& [name, bytes] : journals) {
      std::FILE* out = std::fopen((folder / "journal" / name).c_str(), "wb");
      if (out == nullptr) return 1;
      const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
      if (std::fclose(out) != 0 || !written) return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
