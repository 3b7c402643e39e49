#include "FindController.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

#include "CommandBoundary.h"
#include "FindBar.h"
#include "OutlineEditor.h"
#include "PageTextEdit.h"
#include "Prompts.h"
#include "SearchPanel.h"
#include "SearchPattern.h"
#include "TextCodec.h"

namespace folion {

namespace {

// Picks the Czech plural: 1 takes one, 2 to 4 take few, the rest many, 0 included.
QString Count(std::size_t n, const char* one, const char* few, const char* many) {
  const char* word = n == 1 ? one : (n >= 2 && n <= 4) ? few : many;
  return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

// After the preposition used in the messages there are just two forms: one for 1 and one for every
// other number.
QString Pages(std::size_t n) {
  return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? QStringLiteral("stránce")
                                                   : QStringLiteral("stránkách"));
}

// Caps at the largest 32-bit value, where a plain cast could turn negative.
std::int32_t ToInt32(std::size_t n) {
  return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX));
}

}  // namespace

TFindController::TFindController(TOutlineEditor& outline, TDocumentEditor& editing, TFindBar& bar,
                                 TSearchPanel& panel, QDockWidget& dock, TPrompts& prompts,
                                 QWidget* dialogParent, QObject* parent)
    : QObject(parent),
      outline_(outline),
      editing_(editing),
      bar_(bar),
      panel_(panel),
      dock_(dock),
      prompts_(prompts),
      dialogParent_(dialogParent) {
  // Stores a reference to this object with the editor; the destructor takes it out again.
  editing_.AddObserver(*this);
  ConnectGuarded(&bar_, &TFindBar::PatternChanged, this, [this] {
    lastUsed_ = TStepper::sBar;
    SearchAsTyped();
  });
  ConnectGuarded(&bar_, &TFindBar::FindNext, this, [this] {
    lastUsed_ = TStepper::sBar;
    FindInPage(+1, false);
  });
  ConnectGuarded(&bar_, &TFindBar::FindPrevious, this, [this] {
    lastUsed_ = TStepper::sBar;
    FindInPage(-1, false);
  });
  // A search typed or changed in the panel makes F3 walk its list.
  const auto panelUsed = [this] { lastUsed_ = TStepper::sPanel; };
  // textEdited fires for the user's typing and not for setText, so code that fills the field has
  // to set lastUsed_ itself.
  ConnectGuarded(panel_.SearchEdit(), &QLineEdit::textEdited, this, panelUsed);
  ConnectGuarded(panel_.MatchCaseBox(), &QCheckBox::toggled, this, panelUsed);
  ConnectGuarded(panel_.MatchDiacriticsBox(), &QCheckBox::toggled, this, panelUsed);
  ConnectGuarded(&bar_, &TFindBar::Replace, this, &TFindController::Replace);
  ConnectGuarded(&bar_, &TFindBar::ReplaceAll, this, &TFindController::ReplaceAll);
  ConnectGuarded(&bar_, &TFindBar::ReplaceEverywhere, this, &TFindController::ReplaceEverywhere);
  ConnectGuarded(&bar_, &TFindBar::Closed, this, &TFindController::BarClosed);
  // A hit chosen in the panel is shown in the box, which takes the focus so
  // that the selection shows; F3 goes on to the next.
  ConnectGuarded(&panel_, &TSearchPanel::Activated, this,
                 [this](const TSearchHit& hit, std::size_t length) {
                   // Set before the hit is shown, so that the next F3 goes on in the panel's list.
                   lastUsed_ = TStepper::sPanel;
                   ShowHit(hit, length);
                   outline_.PageText()->setFocus(Qt::OtherFocusReason);
                 });
  // Another record has another number of hits. A hidden bar is skipped, as opening it counts
  // afresh.
  ConnectGuarded(&outline_, &TOutlineEditor::PositionChanged, this, [this] {
    if (bar_.isVisible()) UpdateCount();
  });
  // A hit shown puts the focus in the text; Esc there still closes the bar.
  outline_.PageText()->installEventFilter(this);
}

// Esc in the text comes in two parts: Qt first asks with ShortcutOverride whether the widget wants
// the key, and once that is accepted sends it as a key press, which closes the bar. With the bar
// hidden both pass through untouched.
bool TFindController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == outline_.PageText() && bar_.isVisible() &&
      (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      if (event->type() == QEvent::ShortcutOverride) {
        // Esc is the bar's here, before any shortcut.
        event->accept();
        return true;
      }
      bar_.Close();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

TFindController::~TFindController() { editing_.RemoveObserver(*this); }

std::optional<std::string> TFindController::BarPattern() const {
  TSearchPattern pattern = PrepareSearchPattern(PatternText(bar_.Pattern()), bar_.Options());
  if (pattern.State != psReady || pattern.Bytes.empty()) return std::nullopt;
  return std::move(pattern.Bytes);
}

std::string TFindController::ReplacementBytes() {
  TTextLoss loss;
  std::string bytes = QStringToBytes(bar_.Replacement(), &loss);
  ReportLostCharacters(loss);
  return bytes;
}

void TFindController::ReportLostCharacters(const TTextLoss& loss) {
  if (!loss.Empty()) emit CharactersLost(loss);
}

std::string_view TFindController::CurrentText() const {
  const TAppDocument& doc = editing_.Document();
  return FieldOf(doc.Groups, {doc.CurrentGroup, doc.CurrentItem}, sfText);
}

// The box and the record count positions differently, so the cursor's ends are converted against
// the same text before anything compares them with hits.
std::pair<std::int32_t, std::int32_t> TFindController::CurrentSelection() const {
  const QTextCursor cursor = outline_.PageText()->textCursor();
  const std::string_view text = CurrentText();
  return {BoxToRecordOffset(text, cursor.selectionStart()),
          BoxToRecordOffset(text, cursor.selectionEnd())};
}

// Selects a range given in record offsets, in the box and in the document alike, so that the two
// agree.
void TFindController::SelectInText(std::int32_t offset, std::int32_t length) {
  const std::string_view text = CurrentText();
  QPlainTextEdit* box = outline_.PageText();
  QTextCursor cursor(box->document());
  // The first call drops the anchor at the start; the second moves the caret to the end and leaves
  // the anchor behind.
  cursor.setPosition(static_cast<int>(RecordToBoxOffset(text, offset)));
  // Added in 64 bits, because both numbers may have been capped at INT32_MAX and their sum would
  // overflow.
  cursor.setPosition(static_cast<int>(RecordToBoxOffset(text, std::int64_t{offset} + length)),
                     QTextCursor::KeepAnchor);
  box->setTextCursor(cursor);
  box->ensureCursorVisible();
  const TAppDocument& doc = editing_.Document();
  editing_.SetSelection({doc.CurrentGroup, doc.CurrentItem}, offset, length);
}

void TFindController::ShowHit(const TSearchHit& hit, std::size_t length) {
  const TAppDocument& doc = editing_.Document();
  const TPosition record{hit.Group, hit.Item};
  if (!HasNode(doc.Groups, record)) return;
  const auto offset = ToInt32(hit.Offset);
  const std::int32_t selected = hit.Field == sfText ? ToInt32(length) : 0;
  if (record != TPosition{doc.CurrentGroup, doc.CurrentItem}) {
    outline_.CommitText();
    // The record carries the selection it is shown with.
    if (hit.Field == sfText) editing_.SetSelection(record, offset, selected);
    editing_.SetPosition(record);
  } else if (hit.Field == sfText) {
    outline_.CommitText();
    SelectInText(offset, selected);
  }
}

void TFindController::EditFind() { OpenBar(false); }
void TFindController::EditReplace() { OpenBar(true); }

void TFindController::OpenBar(bool replace) {
  // The hits selected while one types in the bar show in the box.
  if (auto* box = qobject_cast<TPageTextEdit*>(outline_.PageText()))
    box->SetSelectionAlwaysShown(true);
  // A word selected in the text is what one wants to look for.
  const QString selected = outline_.PageText()->textCursor().selectedText();
  // Read before bar_.Open makes the bar visible. A bar already open keeps its pattern, and a
  // selection over several lines is not taken, as Qt marks line ends with this separator.
  const bool takeSelection =
      !bar_.isVisible() && !selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator);
  bar_.Open(replace);
  lastUsed_ = TStepper::sBar;
  // Setting the text emits PatternChanged, which searches from the start of the selection, so the
  // word just taken stays the hit.
  if (takeSelection && selected != bar_.Pattern()) bar_.FindEdit()->setText(selected);
  // Setting the text has undone the selection that Open made.
  bar_.FindEdit()->selectAll();
  if (!bar_.Pattern().isEmpty()) UpdateCount();
}

void TFindController::EditSearchAll() {
  dock_.show();
  dock_.raise();
  // Needed because setText below does not emit textEdited.
  lastUsed_ = TStepper::sPanel;
  // A word selected in the text is what one wants to look for.
  const QString selected = outline_.PageText()->textCursor().selectedText();
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
    panel_.SearchEdit()->setText(selected);
  panel_.FocusPattern();
}

void TFindController::SearchAllFor(const QString& pattern) {
  dock_.show();
  lastUsed_ = TStepper::sPanel;
  panel_.SearchEdit()->setText(pattern);
}

// Before either was used, the panel goes first when it shows.
bool TFindController::StepsInPanel() const {
  // Testing against the bar instead of for the panel is what covers the state before either was
  // used.
  return dock_.isVisible() && lastUsed_ != TStepper::sBar;
}

void TFindController::EditFindNext() {
  // When the panel has no step to make, the search falls back to the page.
  if (StepsInPanel() && panel_.Step(+1)) return;
  FindInPage(+1, false);
}

void TFindController::EditFindPrevious() {
  if (StepsInPanel() && panel_.Step(-1)) return;
  FindInPage(-1, false);
}

void TFindController::SearchAsTyped() {
  // As the pattern grows, the hit under the caret stays the one selected.
  FindInPage(+1, true);
}

std::optional<TMatcher> TFindController::PreparedMatcher(bool inPage) {
  const std::optional<std::string> pattern = BarPattern();
  if (!pattern || (inPage && editing_.Document().CurrentGroup == -1)) return std::nullopt;
  outline_.CommitText();
  return TMatcher(*pattern, bar_.Options());
}

void TFindController::ReplaceWholeText(TPosition record, std::string_view text,
                                       std::string replaced) {
  editing_.ReplaceText({.Record = record,
                        .Offset = 0,
                        .Removed = ToInt32(text.size()),
                        .Inserted = std::move(replaced),
                        .Input = TTextInput::tiSingle,
                        .SelStart = 0,
                        .SelLength = 0});
}

bool TFindController::FindInPage(int step, bool fromSelectionStart) {
  const std::optional<TMatcher> prepared = PreparedMatcher(true);
  if (!prepared) {
    UpdateCount();
    return false;
  }
  const TMatcher& matcher = *prepared;
  const std::string_view text = CurrentText();
  const auto [start, end] = CurrentSelection();
  std::size_t at;
  bool wrapped = false;
  if (step > 0) {
    at = matcher.Find(text, static_cast<std::size_t>(fromSelectionStart ? start : end));
    if (at == TMatcher::npos) {
      at = matcher.Find(text);
      wrapped = at != TMatcher::npos;
    }
  } else {
    at = matcher.FindLast(text, static_cast<std::size_t>(start));
    if (at == TMatcher::npos) {
      at = matcher.FindLast(text);
      wrapped = at != TMatcher::npos;
    }
  }
  UpdateCount();
  if (at == TMatcher::npos) return false;
  SelectInText(ToInt32(at), ToInt32(matcher.Size()));
  if (wrapped)
    bar_.SetInfo(bar_.Info() + (step > 0 ? QStringLiteral(" – pokračuje se od začátku stránky")
                                         : QStringLiteral(" – pokračuje se od konce stránky")));
  return true;
}

void TFindController::UpdateCount() {
  countStale_ = false;
  if (bar_.Pattern().isEmpty()) {
    bar_.SetInfo(QString());
    return;
  }
  const std::optional<std::string> pattern = BarPattern();
  const std::size_t hits = pattern ? TMatcher(*pattern, bar_.Options()).Count(CurrentText()) : 0;
  if (hits == 0 && PatternNeverFound(bar_.Pattern(), bar_.Options())) {
    bar_.SetInfo(NeverFoundNote());
    return;
  }
  bar_.SetInfo(hits == 0
                   ? QStringLiteral("Nenalezeno")
                   : Count(hits, "výskyt", "výskyty", "výskytů") + QStringLiteral(" na stránce"));
}

void TFindController::Replace() {
  const std::optional<TMatcher> prepared = PreparedMatcher(true);
  if (!prepared) return;
  const TMatcher& matcher = *prepared;
  const TAppDocument& doc = editing_.Document();
  const auto [start, end] = CurrentSelection();
  // The selection is replaced only when it is a hit; either way the next hit
  // is selected, so that each press replaces one.
  if (static_cast<std::size_t>(end - start) == matcher.Size() &&
      matcher.MatchesAt(CurrentText(), start)) {
    const std::string replacement = ReplacementBytes();
    ++replacing_;
    editing_.ReplaceText({.Record = {doc.CurrentGroup, doc.CurrentItem},
                          .Offset = start,
                          .Removed = end - start,
                          .Inserted = replacement,
                          .Input = TTextInput::tiSingle,
                          .SelStart = start + ToInt32(replacement.size()),
                          .SelLength = 0});
    --replacing_;
  }
  FindInPage(+1, false);
}

void TFindController::ReplaceAll() {
  const std::optional<TMatcher> prepared = PreparedMatcher(true);
  if (!prepared) return;
  const TMatcher& matcher = *prepared;
  const TAppDocument& doc = editing_.Document();
  const std::string_view text = CurrentText();
  std::size_t count = 0;
  TTextLoss loss;
  std::string replaced =
      folion::ReplaceAll(text, matcher, QStringToBytes(bar_.Replacement(), &loss), &count);
  if (count == 0) {
    UpdateCount();
    return;
  }
  {
    TStepScope step(editing_);
    ReplaceWholeText({doc.CurrentGroup, doc.CurrentItem}, text, std::move(replaced));
  }
  ReportLostCharacters(loss);
  UpdateCount();
  bar_.SetInfo(QStringLiteral("Nahrazeno: ") + Count(count, "výskyt", "výskyty", "výskytů"));
}

void TFindController::ReplaceEverywhere() {
  const std::optional<TMatcher> prepared = PreparedMatcher(false);
  if (!prepared) return;
  const TMatcher& matcher = *prepared;
  const TAppDocument& doc = editing_.Document();
  // Texts only: a name is changed by renaming it.
  struct TRecordHits {
    TPosition record;
    std::size_t hits;
  };
  std::vector<TRecordHits> records;
  std::size_t total = 0;
  for (std::int32_t g = 0; g < doc.Groups.Count(); ++g) {
    for (std::int32_t i = -1; i < doc.Groups.Get(g).Items.Count(); ++i) {
      const std::size_t hits = matcher.Count(FieldOf(doc.Groups, {g, i}, sfText));
      if (hits == 0) continue;
      records.push_back({{g, i}, hits});
      total += hits;
    }
  }
  if (total == 0) {
    bar_.SetInfo(QStringLiteral("Nenalezeno v žádné stránce"));
    return;
  }
  const QString question = QStringLiteral("Nahradit ") +
                           Count(total, "výskyt", "výskyty", "výskytů") + QStringLiteral(" na ") +
                           Pages(records.size()) + QStringLiteral("?");
  if (prompts_.AskYesNoCancel(dialogParent_, QStringLiteral("Nahradit ve všech stránkách"),
                              question) != TPrompts::paYes)
    return;
  const std::string replacement = ReplacementBytes();
  {
    TStepScope step(editing_);
    for (const TRecordHits& r : records) {
      const std::string_view text = FieldOf(doc.Groups, r.record, sfText);
      ReplaceWholeText(r.record, text, folion::ReplaceAll(text, matcher, replacement));
    }
  }
  UpdateCount();
  bar_.SetInfo(QStringLiteral("Nahrazeno: ") + Count(total, "výskyt", "výskyty", "výskytů") +
               QStringLiteral(" na ") + Pages(records.size()));
}

// Undoes what OpenBar set on the box and gives the focus back to the text.
void TFindController::BarClosed() {
  if (auto* box = qobject_cast<TPageTextEdit*>(outline_.PageText()))
    box->SetSelectionAlwaysShown(false);
  outline_.PageText()->setFocus(Qt::OtherFocusReason);
}

void TFindController::Applied(const TEdit& edit) {
  if (KindTraits(edit.Kind).ChangesOutline) {
    // Records came, went or moved, or a name changed: every index may be off.
    restartPanel_ = true;
    countStale_ = true;
  } else if (edit.Kind == TEditKind::ekReplaceText) {
    changedTexts_.push_back({edit.Group, edit.Item});
    countStale_ = true;
  }
}

void TFindController::Settled() {
  // A restart searches everything again, so the single records noted need no update of their own.
  if (restartPanel_) {
    panel_.Restart();
  } else {
    for (const TPosition& record : changedTexts_)
      panel_.RecordTextChanged(record.Group, record.Item);
  }
  restartPanel_ = false;
  changedTexts_.clear();
  if (countStale_ && bar_.isVisible()) UpdateCount();
  // Cleared even when the bar is hidden, because OpenBar counts again for a pattern that is not
  // empty.
  countStale_ = false;
}

}  // namespace folion
