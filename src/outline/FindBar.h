#pragma once

#include <QString>
#include <QWidget>

#include "SearchFolding.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace folion {

// The find bar under the text box: the pattern, the two options, previous
// and next, what was found, and the replace row. It only asks; the window's
// find commands answer through its signals.
class TFindBar final : public QWidget {
  Q_OBJECT
 public:
  explicit TFindBar(QWidget* parent = nullptr);

  // Shows the bar (with the replace row when asked) and puts the focus in
  // the pattern with its text selected.
  void Open(bool replace);
  // Hides the bar and says so; the window gives the focus back to the text.
  void Close();

  QString Pattern() const;
  QString Replacement() const;
  TSearchOptions Options() const;
  bool ReplaceShown() const;
  // What the bar says under the pattern: the count, the wrap, "not found".
  void SetInfo(const QString& text);
  QString Info() const;

  QLineEdit* FindEdit() const { return findEdit_; }
  QLineEdit* ReplaceEdit() const { return replaceEdit_; }
  QCheckBox* MatchCaseBox() const { return matchCase_; }
  QCheckBox* MatchDiacriticsBox() const { return matchDiacritics_; }
  QPushButton* ReplaceBtn() const { return replaceBtn_; }
  QPushButton* ReplaceAllBtn() const { return replaceAllBtn_; }
  QPushButton* ReplaceEverywhereBtn() const { return replaceEverywhereBtn_; }

 signals:
  // The pattern or an option changed: search again as the user types.
  void PatternChanged();
  void FindNext();
  void FindPrevious();
  void Replace();
  void ReplaceAll();
  void ReplaceEverywhere();
  void Closed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The pattern row and the options row under it; returns the close button.
  QToolButton* BuildFindRows(QGridLayout* grid);
  // The replace row, hidden until Open asks for it.
  void BuildReplaceRow(QGridLayout* grid);
  void ConnectControls(QToolButton* closeBtn);

  QLineEdit* findEdit_;
  QCheckBox* matchCase_;
  QCheckBox* matchDiacritics_;
  QToolButton* prevBtn_;
  QToolButton* nextBtn_;
  QLabel* info_;
  QWidget* replaceRow_;
  QLabel* replaceLabel_;
  QLineEdit* replaceEdit_;
  QPushButton* replaceBtn_;
  QPushButton* replaceAllBtn_;
  QPushButton* replaceEverywhereBtn_;
};

}  // namespace folion
