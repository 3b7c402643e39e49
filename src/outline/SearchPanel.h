#pragma once

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TextSearch.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;

namespace folion {

// The hits of a search through the notebook, one row each: where it is and
// the line around it.
class TSearchResultsModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit TSearchResultsModel(const TFLDGroups& groups, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const std::vector<TSearchHit>& Hits() const { return hits_; }
  std::size_t HitLength() const { return length_; }
  void Clear(std::size_t hitLength);
  void Append(const std::vector<TSearchHit>& hits);
  // Hits of one record's field replaced by those given (in their order).
  void ReplaceField(std::int32_t group, std::int32_t item, TSearchField field,
                    const std::vector<TSearchHit>& hits);
  // How many pages (and groups' own records) hold a hit.
  int RecordCount() const;

  // The text of a row: "group / page, ř. N: line", or "(jméno)" for a name.
  QString RowText(const TSearchHit& hit) const;

 private:
  const TFLDGroups& groups_;
  std::vector<TSearchHit> hits_;
  std::size_t length_ = 0;
};

// The results panel: a pattern with its options, the hits as the search
// finds them, and what was found. The search runs in slices on the event
// loop, so the first hits show within a frame of the keystroke while the rest
// come in.
class TSearchPanel final : public QWidget {
  Q_OBJECT
 public:
  explicit TSearchPanel(const TFLDGroups& groups, QWidget* parent = nullptr);
  ~TSearchPanel() override;

  QLineEdit* SearchEdit() const { return edit_; }
  QListView* ResultsList() const { return list_; }
  QCheckBox* MatchCaseBox() const { return matchCase_; }
  QCheckBox* MatchDiacriticsBox() const { return matchDiacritics_; }
  QLabel* StatusLabel() const { return status_; }
  TSearchResultsModel& Results() const { return *model_; }
  bool Searching() const { return search_ != nullptr; }

  // Focus in the pattern with its text selected.
  void FocusPattern();
  // Searches the whole notebook again (after the outline changed).
  void Restart();
  // One record's text changed: only its hits are found again.
  void RecordTextChanged(std::int32_t group, std::int32_t item);
  // Runs the search to its end (tests, and a replace that needs every hit).
  void Finish();
  // Moves the current row by step (wrapping) and activates it; false when
  // there is no hit.
  bool Step(int step);

  // Time the search may take in one go before the event loop runs.
  static constexpr int kSliceMs = 8;
  // The most bytes one slice reads, whatever the time (for a slower feel, or
  // a test that wants several slices).
  void SetSliceBytes(std::size_t bytes) { sliceBytes_ = bytes; }
  // The most hits listed (100,000 by default); a search with more stops there.
  void SetHitLimit(std::size_t hits) { hitLimit_ = hits; }

 signals:
  // A hit was chosen (Enter, a click, F3): the window shows it.
  void Activated(const folion::TSearchHit& hit, std::size_t length);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Start();
  void RunSlice();
  void ShowStatus();
  void ActivateRow(const QModelIndex& index);

  const TFLDGroups& groups_;
  QLineEdit* edit_;
  QCheckBox* matchCase_;
  QCheckBox* matchDiacritics_;
  QListView* list_;
  QLabel* status_;
  TSearchResultsModel* model_;
  std::string pattern_;
  bool matchable_ = false;
  std::unique_ptr<TNotebookSearch> search_;
  QTimer continue_;
  std::size_t sliceBytes_ = std::size_t{1} << 30;
  std::size_t hitLimit_ = 100000;
  bool truncated_ = false;
};

}  // namespace folion
