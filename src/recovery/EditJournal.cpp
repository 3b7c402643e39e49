#include "EditJournal.h"

#include <cstring>

#include "VersionStore.h"

namespace folion {

namespace {

// Numbers are four bytes, lowest first, on every machine; strings are a length followed by their
// bytes. 258 is written as 02 01 00 00.
class TOut {
 public:
  void I32(std::int32_t v) {
    const auto bits = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8)
      data.push_back(static_cast<char>((bits >> shift) & 0xFF));
  }
  void U8(std::uint8_t v) { data.push_back(static_cast<char>(v)); }
  void Str(const std::string& text) {
    I32(static_cast<std::int32_t>(text.size()));
    data += text;
  }
  void Page(const TFLDItem& page) {
    Str(page.Name);
    Str(page.Text);
    I32(page.SelStart);
    I32(page.SelLength);
  }
  void Group(const TFLDGroup& group) {
    Str(group.Name);
    U8(group.Expanded ? 1 : 0);
    U8(group.Tag);
    Str(group.Text);
    I32(group.SelStart);
    I32(group.SelLength);
    I32(group.Items.Count());
    for (std::int32_t i = 0; i < group.Items.Count(); ++i) Page(group.Items.Get(i));
  }
  std::string data;
};

// Reads what TOut wrote. It keeps a reference, so the payload must outlive it, and it checks the
// remaining length before each read; a damaged record throws instead of running past the end.
class TIn {
 public:
  explicit TIn(const std::string& data) : data_(data) {}
  std::int32_t I32() {
    Need(4);
    std::uint32_t v = 0;
    // Goes from the highest byte down: 02 01 00 00 gives 0, 0, 1, then 1 * 256 + 2 = 258.
    for (int i = 3; i >= 0; --i)
      v = (v << 8) | static_cast<std::uint8_t>(data_[at_ + static_cast<std::size_t>(i)]);
    at_ += 4;
    return static_cast<std::int32_t>(v);
  }
  std::uint8_t U8() {
    Need(1);
    return static_cast<std::uint8_t>(data_[at_++]);
  }
  std::string Str() {
    const std::int32_t size = I32();
    // Checked before the cast, which would turn a negative length into a huge one.
    if (size < 0) Fail();
    Need(static_cast<std::size_t>(size));
    std::string out = data_.substr(at_, static_cast<std::size_t>(size));
    at_ += static_cast<std::size_t>(size);
    return out;
  }
  std::int32_t Count() {
    const std::int32_t count = I32();
    // Every element takes at least 16 bytes: a count beyond that is damage.
    if (count < 0 || static_cast<std::size_t>(count) > (data_.size() - at_) / 16) Fail();
    return count;
  }
  std::unique_ptr<TFLDItem> Page() {
    auto page = std::make_unique<TFLDItem>();
    page->Name = Str();
    page->Text = Str();
    page->SelStart = I32();
    page->SelLength = I32();
    return page;
  }
  std::unique_ptr<TFLDGroup> Group() {
    auto group = std::make_unique<TFLDGroup>();
    group->Name = Str();
    group->Expanded = U8() != 0;
    group->Tag = U8();
    group->Text = Str();
    group->SelStart = I32();
    group->SelLength = I32();
    const std::int32_t pages = Count();
    for (std::int32_t i = 0; i < pages; ++i) group->Items.Add(Page());
    return group;
  }
  void End() const {
    if (at_ != data_.size()) Fail();
  }

 private:
  void Need(std::size_t n) const {
    // at_ never passes the size, so the subtraction cannot wrap, whereas at_ + n might.
    if (data_.size() - at_ < n) Fail();
  }
  [[noreturn]] static void Fail() { throw EJournalError("journal record is no edit"); }
  const std::string& data_;
  std::size_t at_ = 0;
};

// The codes are the file format (docs/recovery-format.md): a change to one
// makes the journals already on disk mean other edits.
constexpr std::uint8_t CodeOf(TEditKind kind) { return KindTraits(kind).JournalCode; }
static_assert(CodeOf(TEditKind::ekInsertGroup) == 0);
static_assert(CodeOf(TEditKind::ekInsertPage) == 1);
static_assert(CodeOf(TEditKind::ekRemoveGroup) == 2);
static_assert(CodeOf(TEditKind::ekRemovePage) == 3);
static_assert(CodeOf(TEditKind::ekMoveGroup) == 4);
static_assert(CodeOf(TEditKind::ekMovePage) == 5);
static_assert(CodeOf(TEditKind::ekRename) == 6);
static_assert(CodeOf(TEditKind::ekReplaceText) == 7);
static_assert(CodeOf(TEditKind::ekSetTag) == 8);
static_assert(CodeOf(TEditKind::ekSetExpanded) == 9);
static_assert(CodeOf(TEditKind::ekSetSelection) == 10);
static_assert(CodeOf(TEditKind::ekSetPosition) == 11);
static_assert(CodeOf(TEditKind::ekReset) == 12);
static_assert(kEditKinds.size() == 13, "a new kind needs its code pinned here");

}  // namespace

std::string EncodeEdit(const TEdit& edit, const TAppDocument& document) {
  TOut out;
  out.U8(CodeOf(edit.Kind));
  for (const std::int32_t v :
       {edit.Group, edit.Item, edit.ToGroup, edit.ToItem, edit.Offset, edit.Removed, edit.Value,
        edit.SelStart, edit.SelLength, edit.Position.Group, edit.Position.Item})
    out.I32(v);
  out.Str(edit.Bytes);
  switch (KindTraits(edit.Kind).Payload) {
    case TEditPayload::epGroup:
      out.Group(edit.NewGroup ? *edit.NewGroup : document.Groups.Get(edit.Group));
      break;
    case TEditPayload::epPage:
      out.Page(edit.NewPage ? *edit.NewPage : document.Groups.Get(edit.Group).Items.Get(edit.Item));
      break;
    case TEditPayload::epOutline:
      out.I32(document.Groups.Count());
      for (std::int32_t i = 0; i < document.Groups.Count(); ++i) out.Group(document.Groups.Get(i));
      out.I32(document.CurrentGroup);
      out.I32(document.CurrentItem);
      break;
    case TEditPayload::epNone:
      break;
  }
  return std::move(out.data);
}

TRecordedEdit DecodeEdit(const std::string& payload) {
  TIn in(payload);
  TRecordedEdit recorded;
  TEdit& edit = recorded.Edit;
  const std::optional<TEditKind> kind = KindOfJournalCode(in.U8());
  if (!kind) throw EJournalError("journal record is no edit");
  edit.Kind = *kind;
  for (std::int32_t* v :
       {&edit.Group, &edit.Item, &edit.ToGroup, &edit.ToItem, &edit.Offset, &edit.Removed,
        &edit.Value, &edit.SelStart, &edit.SelLength, &edit.Position.Group, &edit.Position.Item})
    *v = in.I32();
  edit.Bytes = in.Str();
  switch (KindTraits(edit.Kind).Payload) {
    case TEditPayload::epGroup:
      edit.NewGroup = in.Group();
      break;
    case TEditPayload::epPage:
      edit.NewPage = in.Page();
      break;
    case TEditPayload::epOutline: {
      const std::int32_t groups = in.Count();
      for (std::int32_t i = 0; i < groups; ++i) recorded.Outline.Add(in.Group());
      recorded.OutlinePosition.Group = in.I32();
      recorded.OutlinePosition.Item = in.I32();
      break;
    }
    case TEditPayload::epNone:
      break;
  }
  in.End();
  return recorded;
}

std::optional<std::size_t> LastSnapshot(const std::vector<TJournalRecord>& records) {
  for (std::size_t i = records.size(); i-- > 0;)
    if (!records[i].Payload.empty() &&
        static_cast<std::uint8_t>(records[i].Payload[0]) == CodeOf(TEditKind::ekReset))
      return i;
  return std::nullopt;
}

void ReplayEdits(TDocumentEditor& editor, const std::vector<TJournalRecord>& records,
                 std::size_t from) {
  for (std::size_t i = from; i < records.size(); ++i) {
    const TJournalRecord& record = records[i];
    TRecordedEdit recorded = DecodeEdit(record.Payload);
    if (recorded.Edit.Kind == TEditKind::ekReset) {
      // The whole outline again; the document keeps its name.
      TAppDocument snapshot;
      snapshot.Groups = std::move(recorded.Outline);
      snapshot.CurrentGroup = recorded.OutlinePosition.Group;
      snapshot.CurrentItem = recorded.OutlinePosition.Item;
      snapshot.SetFileName(editor.Document().FileName);
      snapshot.FileHash = editor.Document().FileHash;
      editor.Replace(std::move(snapshot));
      continue;
    }
    editor.Apply(std::move(recorded.Edit));
  }
}

TDocumentJournal::TDocumentJournal(TDocumentEditor& editor, TRecoveryFolder& folder,
                                   TJournalWriter::TFaultHandler onFault)
    : editor_(editor), folder_(folder), onFault_(std::move(onFault)) {
  // The editor calls back into this object from now on, so editor and folder must both outlive it.
  editor_.AddObserver(*this);
}

TDocumentJournal::~TDocumentJournal() {
  editor_.RemoveObserver(*this);
  // A journal still open stays on the disk: the changes were not saved.
  Close(false);
}

void TDocumentJournal::Close(bool remove) {
  // The writer goes first, so that nothing is still writing to the journal when its path is
  // removed.
  writer_.reset();
  if (remove && !path_.empty()) folder_.Remove(path_);
  path_.clear();
}

// Opens no file: it only sets the base, and the journal begins with the first edit that counts.
void TDocumentJournal::Restart(TJournalBase base) {
  Close(true);
  base_ = std::move(base);
  ended_ = false;
  failed_ = false;
  snapshot_ = false;
}

void TDocumentJournal::End() {
  Close(true);
  // Keeps Applied from opening a new journal until Restart or Adopt clears it.
  ended_ = true;
}

void TDocumentJournal::Adopt(TOrphanJournal& orphan) {
  // Must precede the assignment to path_, or this document's own journal would lose its path and
  // stay behind.
  Close(true);
  const TJournalHeader& header = orphan.Content.Header;
  base_ = {header.Named, header.DocumentPath, folder_.BasePath(header), header.Identity};
  ended_ = false;
  failed_ = false;
  // Records that already hold the whole document need no second snapshot if the base is lost
  // later.
  snapshot_ = LastSnapshot(orphan.Content.Records).has_value();
  path_ = orphan.Path;
  writer_ = folder_.Continue(orphan, onFault_);
}

bool TDocumentJournal::Flush() { return writer_ == nullptr || writer_->Flush(); }

void TDocumentJournal::Applied(const TEdit& edit) {
  if (paused_ || ended_ || failed_) return;
  if (writer_ == nullptr) {
    // View state alone (the caret, an expanded group), a colour or a reset
    // leaves nothing to lose: no journal yet.
    if (!KindTraits(edit.Kind).ChangesContent) return;
    TJournalHeader header;
    header.CreatedNs = NowNs();
    header.ProcessId = platform::CurrentProcessId();
    header.Named = base_.Named;
    header.DocumentPath = base_.DocumentPath;
    header.Identity = base_.Identity;
    // Written since it was loaded (in place, or replaced): the file no
    // longer holds what the edits are made on, so the journal starts with
    // the whole document instead.
    std::string baseFile = base_.File;
    if (!baseFile.empty()) {
      try {
        if (platform::StatFile(baseFile) != base_.Identity.stat) baseFile.clear();
      } catch (const std::exception&) {
        baseFile.clear();
      }
    }
    try {
      writer_ = folder_.Start(header, baseFile, onFault_, path_);
    } catch (const std::exception& e) {
      failed_ = true;
      if (onFault_) onFault_(e.what());
      return;
    }
    if (baseFile.empty() && !base_.File.empty()) {
      WriteSnapshot();
      return;
    }
  }
  writer_->Append(EncodeEdit(edit, editor_.Document()));
  // The base turned out not to be the file loaded: from here on the journal
  // holds the whole document.
  if (!snapshot_ && writer_->BaseLost()) WriteSnapshot();
  if (writer_->Failed()) failed_ = true;
}

// A reset edit makes EncodeEdit write every group and the current position. snapshot_ keeps a lost
// base from causing another snapshot after each edit.
void TDocumentJournal::WriteSnapshot() {
  TEdit reset;
  reset.Kind = TEditKind::ekReset;
  writer_->Append(EncodeEdit(reset, editor_.Document()));
  snapshot_ = true;
  if (writer_->Failed()) failed_ = true;
}

void TDocumentJournal::Settled() {
  // Undone back to what is on the disk: nothing left to recover.
  if (writer_ != nullptr && !paused_ && !editor_.Document().Modified) Close(true);
}

}  // namespace folion
