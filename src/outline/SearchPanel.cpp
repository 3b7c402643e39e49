#include "SearchPanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "ClearButton.h"
#include "CommandBoundary.h"
#include "TextCodec.h"

namespace folion {

namespace {

// Czech counts: 1 výskyt, 2 až 4 výskyty, 5 výskytů.
QString Count(std::size_t n, const char* one, const char* few, const char* many) {
  // Zero takes the last form too: 3 gives "3 výskyty", 0 gives "0 výskytů".
  const char* word = n == 1 ? one : (n >= 2 && n <= 4) ? few : many;
  return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

// The part of a long line shown around its hit.
constexpr std::size_t kBefore = 40;
// Counted from the start of the shown piece, so it includes the kBefore bytes ahead of the hit.
constexpr std::size_t kShown = 160;

// The order hits_ is kept in. Offset is left out, so that all hits of one field compare equal and
// ReplaceField finds them as one range.
auto RecordKey(const TSearchHit& hit) { return std::tuple(hit.Group, hit.Item, hit.Field); }

}  // namespace

TSearchResultsModel::TSearchResultsModel(const TFLDGroups& groups, QObject* parent)
    : QAbstractListModel(parent), groups_(groups) {}

int TSearchResultsModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // Qt counts rows in int, so a larger list is clamped rather than wrapped to a negative count.
  return static_cast<int>(std::min<std::size_t>(hits_.size(), std::numeric_limits<int>::max()));
}

QString TSearchResultsModel::RowText(const TSearchHit& hit) const {
  QString text = BytesToQString(FieldOf(groups_, {hit.Group, -1}, sfName));
  if (hit.Item >= 0)
    text += QStringLiteral(" / ") + BytesToQString(FieldOf(groups_, {hit.Group, hit.Item}, sfName));
  if (hit.Field == sfName) return text + QStringLiteral(" (jméno)");
  const std::string_view field = FieldOf(groups_, {hit.Group, hit.Item}, sfText);
  // A row is shown from the text as it is now, even one an edit has just
  // shortened before the list heard of it.
  const std::size_t at = std::min(hit.Offset, field.size());
  const TLine line = LineAt(field, at);
  std::size_t start = line.Start;
  bool cut = false;
  if (at - line.Start > kBefore) {
    start = at - kBefore;
    cut = true;
  }
  const std::size_t end = std::min(line.End, start + kShown);
  QString shown = BytesToQString(field.substr(start, end - start));
  shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return text + QStringLiteral(", ř. %1: ").arg(hit.Line) +
         (cut ? QStringLiteral("…") : QString()) + shown +
         (end < line.End ? QStringLiteral("…") : QString());
}

QVariant TSearchResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= hits_.size()) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
    return RowText(hits_[static_cast<std::size_t>(index.row())]);
  return {};
}

// hitLength is the pattern's length in bytes, kept once for the whole list because every hit has
// the same length.
void TSearchResultsModel::Clear(std::size_t hitLength) {
  beginResetModel();
  hits_.clear();
  hits_.shrink_to_fit();
  length_ = hitLength;
  endResetModel();
}

void TSearchResultsModel::Append(const std::vector<TSearchHit>& hits) {
  // beginInsertRows needs a last row no smaller than the first, which an empty batch could not
  // give.
  if (hits.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(hits.size()) - 1);
  hits_.insert(hits_.end(), hits.begin(), hits.end());
  endInsertRows();
}

void TSearchResultsModel::ReplaceField(std::int32_t group, std::int32_t item, TSearchField field,
                                       const std::vector<TSearchHit>& hits) {
  const TSearchHit key{group, item, field, 0, 0};
  // Needs hits_ sorted by RecordKey. If the field had no hits, the empty range still marks the
  // place where new ones belong.
  const auto range = std::equal_range(
      hits_.begin(), hits_.end(), key,
      [](const TSearchHit& a, const TSearchHit& b) { return RecordKey(a) < RecordKey(b); });
  // Kept as an index because the erase below invalidates the iterators. With old hits in rows 5 to
  // 7 and two new ones, rows 5 to 7 are removed, then 5 and 6 inserted.
  const int first = static_cast<int>(range.first - hits_.begin());
  const int old = static_cast<int>(range.second - range.first);
  if (old > 0) {
    beginRemoveRows({}, first, first + old - 1);
    hits_.erase(range.first, range.second);
    endRemoveRows();
  }
  if (!hits.empty()) {
    beginInsertRows({}, first, first + static_cast<int>(hits.size()) - 1);
    hits_.insert(hits_.begin() + first, hits.begin(), hits.end());
    endInsertRows();
  }
}

int TSearchResultsModel::RecordCount() const {
  int records = 0;
  // Compares neighbours only, which is enough as a record's hits lie together. Field is not
  // compared, so a page hit in both name and text counts once.
  for (std::size_t i = 0; i < hits_.size(); ++i)
    if (i == 0 || hits_[i].Group != hits_[i - 1].Group || hits_[i].Item != hits_[i - 1].Item)
      ++records;
  return records;
}

TSearchPanel::TSearchPanel(const TFLDGroups& groups, QWidget* parent)
    : QWidget(parent), groups_(groups), model_(new TSearchResultsModel(groups, this)) {
  setObjectName(QStringLiteral("SearchPanel"));
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("SearchEdit"));
  edit_->setAccessibleName(QStringLiteral("Hledat ve všech stránkách"));
  edit_->setPlaceholderText(QStringLiteral("Hledat ve všech stránkách"));
  EnableClearButtonWhenShown(*edit_);
  matchCase_ = new QCheckBox(QStringLiteral("Rozlišovat velikost písmen"), this);
  matchCase_->setObjectName(QStringLiteral("SearchMatchCaseBox"));
  matchDiacritics_ = new QCheckBox(QStringLiteral("Rozlišovat diakritiku"), this);
  matchDiacritics_->setObjectName(QStringLiteral("SearchMatchDiacriticsBox"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("SearchStatus"));
  status_->setTextFormat(Qt::PlainText);
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("ResultsList"));
  list_->setAccessibleName(QStringLiteral("Výsledky hledání"));
  list_->setModel(model_);
  list_->setUniformItemSizes(true);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);

  auto* top = new QHBoxLayout;
  top->addWidget(edit_, 1);
  top->addWidget(matchCase_);
  top->addWidget(matchDiacritics_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->setSpacing(3);
  layout->addLayout(top);
  layout->addWidget(list_, 1);
  layout->addWidget(status_);

  continue_.setSingleShot(true);
  continue_.setInterval(0);
  ConnectGuarded(&continue_, &QTimer::timeout, this, &TSearchPanel::RunSlice);
  ConnectGuarded(edit_, &QLineEdit::textChanged, this, &TSearchPanel::Start);
  ConnectGuarded(matchCase_, &QCheckBox::toggled, this, &TSearchPanel::Start);
  ConnectGuarded(matchDiacritics_, &QCheckBox::toggled, this, &TSearchPanel::Start);
  ConnectGuarded(list_, &QListView::activated, this, &TSearchPanel::ActivateRow);
  ConnectGuarded(list_, &QListView::clicked, this, &TSearchPanel::ActivateRow);
  edit_->installEventFilter(this);
  ShowStatus();
}

TSearchPanel::~TSearchPanel() = default;

void TSearchPanel::FocusPattern() {
  edit_->setFocus(Qt::ShortcutFocusReason);
  edit_->selectAll();
}

void TSearchPanel::Start() {
  continue_.stop();
  search_.reset();
  truncated_ = false;
  const std::optional<std::string> pattern =
      PatternFromUtf8(PatternText(edit_->text()),
                      TSearchOptions{matchCase_->isChecked(), matchDiacritics_->isChecked()});
  matchable_ = pattern.has_value() && !pattern->empty();
  pattern_ = pattern.value_or(std::string());
  model_->Clear(pattern_.size());
  if (matchable_) {
    search_ = std::make_unique<TNotebookSearch>(
        groups_, pattern_, TSearchOptions{matchCase_->isChecked(), matchDiacritics_->isChecked()});
    // The first slice runs now, before the keystroke's frame is painted.
    RunSlice();
  }
  ShowStatus();
}

void TSearchPanel::Restart() {
  // With no pattern typed the list is already empty, so there is nothing to redo.
  if (!edit_->text().isEmpty()) Start();
}

void TSearchPanel::RunSlice() {
  if (!search_) return;
  QElapsedTimer clock;
  clock.start();
  std::vector<TSearchHit> found;
  bool more = true;
  constexpr std::size_t kStep = std::size_t{1} << 20;
  // The inner min keeps the unsigned subtraction from wrapping. With a limit of 1000 and 990 hits
  // listed, room is 10; an eleventh hit ends the loop, is dropped below and sets truncated_.
  const std::size_t room = hitLimit_ - std::min(hitLimit_, model_->Hits().size());
  // One hit past the limit tells that there are more.
  for (std::size_t read = 0;
       more && read < sliceBytes_ && found.size() <= room && clock.elapsed() < kSliceMs;
       read += kStep)
    more = search_->Step(found, std::min(kStep, sliceBytes_));
  // A list no one reads to the end is not worth its memory: a pattern of a
  // letter or two stops at the limit, and the status says so.
  if (found.size() > room) {
    found.resize(room);
    truncated_ = true;
    more = false;
  }
  model_->Append(found);
  if (more) {
    continue_.start();
  } else {
    search_.reset();
  }
  ShowStatus();
}

void TSearchPanel::Finish() {
  while (search_) RunSlice();
  // An earlier slice may have left the timer armed for a search that is now complete.
  continue_.stop();
}

void TSearchPanel::RecordTextChanged(std::int32_t group, std::int32_t item) {
  if (!matchable_) return;
  if (search_) {
    Start();
    return;
  }
  const TMatcher matcher(pattern_, {matchCase_->isChecked(), matchDiacritics_->isChecked()});
  std::vector<TSearchHit> hits;
  FindInField(matcher, FieldOf(groups_, {group, item}, sfText), group, item, sfText, hits);
  model_->ReplaceField(group, item, sfText, hits);
  ShowStatus();
}

void TSearchPanel::ShowStatus() {
  const std::size_t hits = model_->Hits().size();
  if (edit_->text().isEmpty()) {
    status_->clear();
  } else if (search_) {
    status_->setText(QStringLiteral("Hledám... ") + Count(hits, "výskyt", "výskyty", "výskytů"));
  } else if (truncated_) {
    status_->setText(QStringLiteral("Zobrazeno prvních ") +
                     Count(hits, "výskytu", "výskytů", "výskytů") +
                     QStringLiteral(", další už ne"));
  } else if (hits == 0) {
    status_->setText(PatternNeverFound(edit_->text(), TSearchOptions{matchCase_->isChecked(),
                                                                     matchDiacritics_->isChecked()})
                         ? NeverFoundNote()
                         : QStringLiteral("Nenalezeno"));
  } else {
    const auto records = static_cast<std::size_t>(model_->RecordCount());
    status_->setText(Count(hits, "výskyt", "výskyty", "výskytů") + QStringLiteral(" na ") +
                     QString::number(records) +
                     (records == 1 ? QStringLiteral(" stránce") : QStringLiteral(" stránkách")));
  }
}

void TSearchPanel::ActivateRow(const QModelIndex& index) {
  // Enter in the pattern field with an empty list arrives here with an invalid index and does
  // nothing.
  if (!index.isValid()) return;
  const std::size_t row = static_cast<std::size_t>(index.row());
  if (row >= model_->Hits().size()) return;
  emit Activated(model_->Hits()[row], model_->HitLength());
}

bool TSearchPanel::Step(int step) {
  const int rows = model_->rowCount();
  if (rows == 0) return false;
  const QModelIndex current = list_->currentIndex();
  // With no current row, a forward step starts at the first hit and a backward one at the last.
  int row = current.isValid() ? current.row() + step : (step > 0 ? 0 : rows - 1);
  // The remainder of a negative number is negative in C++, hence the added rows. Of 5 rows, a step
  // forward from 4 gives 5 and wraps to 0; a step back from 0 gives -1 and wraps to 4.
  row = ((row % rows) + rows) % rows;
  const QModelIndex next = model_->index(row);
  list_->setCurrentIndex(next);
  list_->scrollTo(next);
  // Making a row current emits neither activated nor clicked, so the hit is announced directly.
  ActivateRow(next);
  return true;
}

// Down in the pattern goes to the list; Enter there shows the current hit.
bool TSearchPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Down && model_->rowCount() > 0) {
      if (!list_->currentIndex().isValid()) list_->setCurrentIndex(model_->index(0));
      list_->setFocus(Qt::TabFocusReason);
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Clear resets the model and with it the list's current row, so the first Enter after a new
      // search shows the first hit.
      if (!list_->currentIndex().isValid() && model_->rowCount() > 0)
        list_->setCurrentIndex(model_->index(0));
      ActivateRow(list_->currentIndex());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace folion
