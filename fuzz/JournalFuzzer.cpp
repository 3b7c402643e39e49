// The recovery journal's decoder and the replay of what it decodes, as the
// start of the program meets a journal it did not write: nothing may crash,
// hang or read outside the input, a header decodes to what encodes back to
// it, and a replay leaves a document whose position fits its outline.
//
// An input starting with 'P' is a list of record payloads instead ([2-byte
// length][payload]...), made into a journal with correct checksums, so that
// the replay meets damaged edits and not only damaged checksums.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "DocumentEditor.h"
#include "EditJournal.h"
#include "Journal.h"
#include "NativeFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace folion;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size > 0 && data[0] == 'P') {
    std::string journal = EncodeJournalHeader({1, 42, false, "(beze jména)", "", {}});
    std::uint64_t sequence = 0;
    for (std::size_t at = 1; at + 2 <= size;) {
      const std::size_t length =
          std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
      journal += EncodeJournalRecord({sequence++, 1000, bytes.substr(at + 2, length)});
      at += 2 + length;
    }
    bytes = std::move(journal);
  }
  TJournalContent content;
  try {
    content = DecodeJournal(bytes);
  } catch (const EJournalError&) {
    return 0;
  }
  if (content.ValidSize > bytes.size() || content.ValidSize + content.DroppedBytes != bytes.size())
    std::abort();
  // The header is checksummed: what decoded is what was encoded.
  if (DecodeJournal(EncodeJournalHeader(content.Header)).Header != content.Header) std::abort();
  if (!content.Header.BaseName.empty() && !IsPlainBaseName(content.Header.BaseName)) std::abort();

  // Replayed onto the new document, as for a journal of a never saved one.
  TAppDocument document;
  TDocumentEditor editor(document);
  editor.Reset([](TAppDocument& d) { d.New(); });
  try {
    ReplayEdits(editor, content.Records, LastSnapshot(content.Records).value_or(0));
  } catch (const std::exception&) {
    // A record that does not fit: the recovery refuses the journal.
    return 0;
  }
  FitPosition(document);
  const std::int32_t group = document.CurrentGroup;
  const std::int32_t item = document.CurrentItem;
  if (group < -1 || group >= document.Groups.Count()) std::abort();
  if (group >= 0 && (item < -1 || item >= document.Groups.Get(group).Items.Count())) std::abort();
  return 0;
}
