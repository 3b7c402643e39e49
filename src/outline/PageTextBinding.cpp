#include "PageTextBinding.h"

#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <limits>

#include "AppDocument.h"
#include "CommandBoundary.h"
#include "DocumentEditor.h"
#include "PageTextEdit.h"
#include "TextCodec.h"

namespace folion {
namespace {

// What one slice of a long record holds: the first is shown at once, the
// rest follow one per pass of the event loop.
std::size_t sliceBytes = std::size_t{2} << 20;

// Where a slice that starts at from ends: after a line break near its size
// (a CR LF is never cut), else at its size.
std::size_t SliceEnd(std::string_view text, std::size_t from) {
  if (text.size() - from <= sliceBytes) return text.size();
  std::size_t end = from + sliceBytes;
  const std::size_t lf = text.rfind('\n', end - 1);
  if (lf != std::string_view::npos && lf >= from + sliceBytes / 2) return lf + 1;
  if (text[end - 1] == '\r' && text[end] == '\n') ++end;
  return end;
}

int ClampToInt(qsizetype value) {
  // Only the upper end is limited; cursor positions in Qt are int while string sizes are
  // qsizetype.
  return static_cast<int>(std::min<qsizetype>(value, std::numeric_limits<int>::max()));
}

bool AllBreaksCrLf(std::string_view bytes) {
  // The search resumes two bytes on, past the pair just checked. In "a\r\nb\nc" the pair at 1
  // passes, the next hit is the lone LF at 4, and the answer is false. Text without breaks gives
  // true.
  for (std::size_t i = bytes.find_first_of("\r\n"); i != std::string_view::npos;
       i = bytes.find_first_of("\r\n", i + 2)) {
    if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n') return false;
  }
  return true;
}

}  // namespace

TPageTextBinding::TPageTextBinding(TDocumentEditor& editor, TPageTextEdit& box)
    : editor_(editor), document_(editor.Document()), box_(box) {
  contentsChange_ = ConnectGuarded(
      box_.document(), &QTextDocument::contentsChange, &box_,
      [this](int position, int removed, int added) { ContentsChanged(position, removed, added); });
  passOn_.setSingleShot(true);
  passOn_.setInterval(0);
  slices_.setInterval(0);
  ConnectGuarded(&slices_, &QTimer::timeout, &box_, [this] { LoadSlice(); });
  ConnectGuarded(&passOn_, &QTimer::timeout, &box_, [this] { PassOnTyping(); });
  // A cut, paste, drop or delete is a step of its own, after the typing.
  singleEdit_ =
      ConnectGuarded(&box_, &TPageTextEdit::SingleEditBeginning, &box_, [this] { PassOnTyping(); });
}

TPageTextBinding::~TPageTextBinding() {
  QObject::disconnect(contentsChange_);
  QObject::disconnect(singleEdit_);
}

TPageTextBinding::TRecord TPageTextBinding::Current() const {
  const TFLDGroup& group = document_.Groups.Get(document_.CurrentGroup);
  if (document_.CurrentItem == -1) return {&group.Text, &group.SelStart, &group.SelLength};
  const TFLDItem& page = group.Items.Get(document_.CurrentItem);
  return {&page.Text, &page.SelStart, &page.SelLength};
}

void TPageTextBinding::Replace(std::size_t start, std::size_t end, std::string bytes) {
  QScopedValueRollback<bool> reporting(reporting_, true);
  // A cut, a paste, a drop or the Delete command is a step of its own.
  editor_.ReplaceText({.Record = {document_.CurrentGroup, document_.CurrentItem},
                       .Offset = static_cast<std::int32_t>(start),
                       .Removed = static_cast<std::int32_t>(end - start),
                       .Inserted = std::move(bytes),
                       .Input = box_.SingleEdit() ? TTextInput::tiSingle : TTextInput::tiTyping});
}

// Qt counts the closing paragraph separator too: an empty box has a character count of 1 and a
// length of 0.
int TPageTextBinding::BoxLength() const { return box_.document()->characterCount() - 1; }

void TPageTextBinding::SetSliceBytes(std::size_t bytes) {
  sliceBytes = std::max<std::size_t>(bytes, 2);
}

void TPageTextBinding::Show() {
  // Every way to another record commits first; what is left belongs to a
  // record shown afresh now.
  typed_ = false;
  caretMoved_ = false;
  passOn_.stop();
  slices_.stop();
  unloaded_ = 0;
  caretLater_ = false;
  if (document_.CurrentGroup == -1) {
    {
      QScopedValueRollback<bool> loading(loading_, true);
      box_.setPlainText(QString());
    }
    canonical_ = true;
    length_ = 0;
    bound_ = false;
    shown_ = {};
    box_.SetBound(false);
    return;
  }
  const TRecord record = Current();
  const std::string_view bytes = *record.Text;
  const std::size_t first = SliceEnd(bytes, 0);
  bool canonical = true;
  const QString text = RecordToBoxText(bytes.substr(0, first), &canonical);
  {
    QScopedValueRollback<bool> loading(loading_, true);
    box_.setPlainText(text);
  }
  canonical_ = canonical;
  length_ = BoxLength();
  unloaded_ = bytes.size() - first;
  bound_ = true;
  shown_ = {document_.CurrentGroup, document_.CurrentItem};
  box_.SetBound(true);
  if (unloaded_ > 0) {
    slices_.start();
    // A caret beyond what the box holds waits for it.
    caretLater_ = static_cast<std::size_t>(*record.SelStart) +
                      static_cast<std::size_t>(std::max(*record.SelLength, 0)) >
                  first;
    if (caretLater_) return;
  }
  ShowSelection();
}

void TPageTextBinding::LoadSlice() {
  if (unloaded_ == 0 || !bound_ || document_.CurrentGroup == -1) {
    slices_.stop();
    return;
  }
  const std::string_view bytes = *Current().Text;
  const std::size_t from = bytes.size() - unloaded_;
  const std::size_t end = SliceEnd(bytes, from);
  bool canonical = true;
  const QString text = RecordToBoxText(bytes.substr(from, end - from), &canonical);
  {
    QScopedValueRollback<bool> loading(loading_, true);
    QTextCursor tail(box_.document());
    tail.movePosition(QTextCursor::End);
    tail.insertText(text);
  }
  canonical_ = canonical_ && canonical;
  length_ = BoxLength();
  unloaded_ = bytes.size() - end;
  if (unloaded_ > 0) return;
  slices_.stop();
  if (caretLater_) {
    caretLater_ = false;
    ShowSelection();
  }
}

void TPageTextBinding::FinishLoading() {
  while (unloaded_ > 0 && bound_) LoadSlice();
  unloaded_ = 0;
  slices_.stop();
}

void TPageTextBinding::ShowSelection() {
  const TRecord record = Current();
  const std::string_view bytes = *record.Text;
  qsizetype start = BoxOffset(bytes, *record.SelStart);
  qsizetype end =
      BoxOffset(bytes, std::int64_t{*record.SelStart} + std::int64_t{*record.SelLength});
  // The first setPosition below places the anchor and the second the caret, so swapping the ends
  // puts the caret at the front of a backward selection.
  if (editor_.SelectionBackward(shown_)) std::swap(start, end);
  QTextCursor cursor(box_.document());
  cursor.setPosition(ClampToInt(start));
  cursor.setPosition(ClampToInt(end), QTextCursor::KeepAnchor);
  box_.setTextCursor(cursor);
  box_.ensureCursorVisible();
}

bool TPageTextBinding::ShowEdit(const TEdit& edit) {
  const TPosition record{edit.Group, edit.Item};
  if (Loading() && edit.Kind == TEditKind::ekReplaceText && record == shown_ && !typed_) {
    // The record has taken the edit; the box holds it up to what is still to
    // come. An edit only in that rest moves where the rest begins, and the
    // rest then comes at once for the caret; any other is shown afresh.
    const std::size_t size = Current().Text->size();
    const std::size_t before = size - edit.Bytes.size() + static_cast<std::size_t>(edit.Removed);
    if (static_cast<std::size_t>(edit.Offset) < before - unloaded_) return false;
    unloaded_ = unloaded_ + edit.Bytes.size() - static_cast<std::size_t>(edit.Removed);
    FinishLoading();
    caretLater_ = false;
    ShowSelection();
    return true;
  }
  if (typed_ || !bound_ || edit.Kind != TEditKind::ekReplaceText || !(record == shown_) ||
      !(edit.Position == shown_) || BoxLength() != length_) {
    return false;
  }
  const std::string& text = *Current().Text;
  // The range is widened so that no CR LF, before or after the edit, has its
  // halves on either side of an end: the bytes before and after then take
  // the same box characters as before.
  std::size_t start = static_cast<std::size_t>(edit.Offset);
  std::size_t end = start + edit.Bytes.size();
  if (end > text.size()) return false;
  if (start > 0 && text[start - 1] == '\r') --start;
  std::int64_t oldEnd = std::int64_t{edit.Offset} + edit.Removed;
  if (end < text.size() && text[end] == '\n') {
    ++end;
    ++oldEnd;
  }
  const std::string_view bytes = text;
  // The box still shows the text before the edit, and canonical_ speaks of
  // that one: both ends map through the box as they were.
  const qsizetype boxStart = BoxOffset(bytes, static_cast<std::int64_t>(start));
  const std::string_view after = bytes.substr(end);
  const qsizetype boxEnd =
      canonical_ ? BoxOffset({}, oldEnd)
                 : length_ - RecordToBoxOffset(after, static_cast<std::int64_t>(after.size()));
  if (boxEnd < boxStart) return false;
  bool canonical = true;
  const QString inserted = RecordToBoxText(bytes.substr(start, end - start), &canonical);
  {
    QScopedValueRollback<bool> loading(loading_, true);
    QTextCursor range(box_.document());
    range.setPosition(ClampToInt(boxStart));
    range.setPosition(ClampToInt(boxEnd), QTextCursor::KeepAnchor);
    range.insertText(inserted);
  }
  length_ = BoxLength();
  // A lone break may have come or gone anywhere in the range.
  canonical_ = canonical_ && canonical ? true : AllBreaksCrLf(bytes);
  ShowSelection();
  return true;
}

qsizetype TPageTextBinding::BoxOffset(std::string_view text, std::int64_t offset) const {
  if (!canonical_) return RecordToBoxOffset(text, offset);
  if (offset <= 0) return 0;
  // Block k starts at record offset position + k: each break before it takes
  // one byte more than its box character.
  const QTextDocument* document = box_.document();
  // Finds the last block starting at or before the offset. For "ab\r\ncd\r\nef" the blocks start
  // at box 0, 3 and 6, which is record 0, 4 and 8; offset 5 falls in the second block, one
  // character in, so box position 4.
  int low = 0;
  int high = document->blockCount() - 1;
  while (low < high) {
    // Rounded up, as low = middle would otherwise never advance once the two are neighbours.
    const int middle = low + (high - low + 1) / 2;
    if (document->findBlockByNumber(middle).position() + std::int64_t{middle} <= offset) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  const QTextBlock block = document->findBlockByNumber(low);
  const std::int64_t inside = offset - (block.position() + std::int64_t{low});
  // Past the block's text is inside its CR LF (or beyond the end): the
  // position before the break.
  return block.position() +
         static_cast<qsizetype>(std::min<std::int64_t>(inside, block.length() - 1));
}

void TPageTextBinding::ContentsChanged(int position, int removed, int added) {
  if (loading_ || !bound_ || document_.CurrentGroup == -1) return;
  caretLater_ = false;
  const TRecord record = Current();
  // The document may count its closing paragraph separator in both numbers.
  const int excess = position + added - BoxLength();
  if (excess > 0) {
    added -= excess;
    removed -= excess;
  }
  added = MakeStorable(position, added);
  const int length = BoxLength();
  const bool consistent = position >= 0 && removed >= 0 && added >= 0 &&
                          position + removed <= length_ && length_ - removed + added == length;
  // The first change of a pass goes on at once, as a lone keystroke; the
  // ones that follow it in the same pass are gathered.
  if (consistent && canonical_ && !box_.SingleEdit() && (typed_ || passOn_.isActive())) {
    Gather(position, removed);
    length_ = length;
    return;
  }
  // The typing before a cut, paste or drop went on when it began; only a box
  // out of step comes here with typing left, which the whole box then takes.
  if (typed_ && !(consistent && canonical_)) {
    typed_ = false;
    passOn_.stop();
  }
  if (typed_) {
    Gather(position, removed);
    length_ = length;
    PassOnTyping();
    return;
  }
  if (!(consistent && canonical_ &&
        ApplyChange(*record.Text, {.Position = position, .Removed = removed, .Added = added}))) {
    FullSync(*record.Text);
  }
  length_ = length;
  if (!box_.SingleEdit()) passOn_.start();
}

void TPageTextBinding::Gather(int position, int removed) {
  // length_ is still the box's length before this change.
  const int tail = length_ - (position + removed);
  if (!typed_) {
    typed_ = true;
    typedStart_ = position;
    typedTail_ = tail;
    return;
  }
  typedStart_ = std::min(typedStart_, position);
  typedTail_ = std::min(typedTail_, tail);
}

void TPageTextBinding::PassOnTyping() {
  if (!typed_) return;
  typed_ = false;
  passOn_.stop();
  if (!bound_ || document_.CurrentGroup == -1) return;
  const std::string& text = *Current().Text;
  const QTextDocument* document = box_.document();
  const int end = BoxLength() - typedTail_;
  // Breaks are CR LF throughout: a box position is its record offset less
  // the breaks before it; the unchanged tail holds its own breaks.
  const std::size_t start =
      static_cast<std::size_t>(typedStart_) +
      static_cast<std::size_t>(document->findBlock(typedStart_).blockNumber());
  const std::size_t tailBytes = static_cast<std::size_t>(typedTail_) +
                                static_cast<std::size_t>(document->blockCount() - 1 -
                                                         document->findBlock(end).blockNumber()) +
                                unloaded_;
  if (end < typedStart_ || start > text.size() || tailBytes > text.size() - start) {
    FullSync(text);
  } else {
    QTextCursor range(box_.document());
    range.setPosition(typedStart_);
    range.setPosition(end, QTextCursor::KeepAnchor);
    std::string typed = BoxToRecordText(range.selectedText());
    const std::size_t replacedEnd = text.size() - tailBytes;
    // What was rubbed out and what was typed go as two edits: a replace
    // would start a step of its own, as typing over a selection does, where
    // the same keys one by one all join the typing step.
    if (replacedEnd > start && !typed.empty()) {
      Replace(start, replacedEnd, {});
      Replace(start, start, std::move(typed));
    } else {
      Replace(start, replacedEnd, std::move(typed));
    }
  }
  if (caretMoved_) {
    caretMoved_ = false;
    SaveCaret();
  }
}

int TPageTextBinding::MakeStorable(int position, int added) {
  if (added <= 0) return added;
  QTextCursor range(box_.document());
  range.setPosition(position);
  range.setPosition(position + added, QTextCursor::KeepAnchor);
  const QString text = range.selectedText();
  bool storable = true;
  for (qsizetype i = 0; i < text.size() && storable;) {
    qsizetype width = 1;
    const char16_t c = text[i].unicode();
    storable = c == QChar::ParagraphSeparator || IsStorable(text, i, &width);
    i += width;
  }
  if (storable) return added;
  // Replaced without being applied again: the record gets the '?' from the
  // replaced range below.
  TTextLoss loss;
  const QString replaced = StorableText(text, &loss);
  {
    QScopedValueRollback<bool> loading(loading_, true);
    range.insertText(replaced);
  }
  box_.ReportLostCharacters(loss);
  return ClampToInt(replaced.size());
}

bool TPageTextBinding::ApplyChange(const std::string& text, TBoxChange change) {
  const auto [position, removed, added] = change;
  QTextDocument* document = box_.document();
  const std::size_t start = static_cast<std::size_t>(position) +
                            static_cast<std::size_t>(document->findBlock(position).blockNumber());
  if (start > text.size()) return false;
  std::size_t end = start;
  for (int i = 0; i < removed; ++i) {
    if (end >= text.size()) return false;
    end += text[end] == '\r' ? 2 : 1;
  }
  if (end > text.size()) return false;
  QString inserted;
  if (added > 0) {
    QTextCursor range(document);
    range.setPosition(position);
    range.setPosition(position + added, QTextCursor::KeepAnchor);
    inserted = range.selectedText();
  }
  Replace(start, end, BoxToRecordText(inserted));
  return true;
}

void TPageTextBinding::FullSync(const std::string& text) {
  // While loading, the box holds the record only up to what is still to come.
  canonical_ = unloaded_ == 0 || AllBreaksCrLf(BoxToRecordText(box_.document()->toRawText()));
  Replace(0, text.size() - unloaded_, BoxToRecordText(box_.document()->toRawText()));
}

void TPageTextBinding::Commit() {
  if (!bound_ || document_.CurrentGroup == -1) return;
  PassOnTyping();
  // A change the box did not report (its signals blocked, say) shows in its
  // length; bring the record back in step then.
  if (BoxLength() != length_) {
    FullSync(*Current().Text);
    length_ = BoxLength();
  }
}

// The inverse of BoxOffset: in "ab\r\ncd" the "d" is at box position 4 in block 1, hence record
// offset 5.
std::int32_t TPageTextBinding::RecordOffset(const std::string& text, int boxPosition) const {
  if (!canonical_) return BoxToRecordOffset(text, boxPosition);
  const qsizetype offset =
      qsizetype{boxPosition} + box_.document()->findBlock(boxPosition).blockNumber();
  return static_cast<std::int32_t>(
      std::min<qsizetype>(offset, std::numeric_limits<std::int32_t>::max()));
}

void TPageTextBinding::CaretMoved() {
  // The user put the caret somewhere: the record's one is not shown later.
  caretLater_ = false;
  if (typed_) {
    caretMoved_ = true;
    return;
  }
  SaveCaret();
}

void TPageTextBinding::SaveCaret() {
  if (document_.CurrentGroup == -1) return;
  // The offsets below are only right for a record that matches the box, so this comes first.
  Commit();
  const TRecord record = Current();
  const QTextCursor cursor = box_.textCursor();
  // Start and end come in ascending order, which keeps the length from going negative; the
  // direction is passed separately for ShowSelection to restore.
  const std::int32_t start = RecordOffset(*record.Text, cursor.selectionStart());
  const std::int32_t end = RecordOffset(*record.Text, cursor.selectionEnd());
  editor_.SetSelection({document_.CurrentGroup, document_.CurrentItem}, start, end - start,
                       cursor.position() < cursor.anchor());
}

}  // namespace folion
