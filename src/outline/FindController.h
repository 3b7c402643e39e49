#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DocumentEditor.h"
#include "TextBoundary.h"
#include "TextCodec.h"
#include "TextSearch.h"

class QDockWidget;
class QWidget;

namespace folion {

class TFindBar;
class TOutlineEditor;
class TPrompts;
class TSearchPanel;

// The find commands of the window: the find bar in the page, the results
// panel over the whole notebook, F3 and Shift+F3, and replace. Every change
// goes through the document's editor, a replace-all as one step; the panel
// follows the editor's reports, so that it never lists a record that is gone.
class TFindController final : public QObject, private TEditObserver {
  Q_OBJECT
 public:
  TFindController(TOutlineEditor& outline, TDocumentEditor& editing, TFindBar& bar,
                  TSearchPanel& panel, QDockWidget& dock, TPrompts& prompts, QWidget* dialogParent,
                  QObject* parent = nullptr);
  ~TFindController() override;

 public slots:
  void EditFind();
  void EditFindNext();
  void EditFindPrevious();
  void EditReplace();
  void EditSearchAll();
  // Lists every hit of pattern in the results panel and lets F3 walk them
  // (the conflicts a merge left, say), without taking the focus.
  void SearchAllFor(const QString& pattern);

  // Shows a hit: selects its record and, in a text, the hit in the box.
  void ShowHit(const folion::TSearchHit& hit, std::size_t length);

 signals:
  // A replacement held characters the code page cannot.
  void CharactersLost(const folion::TTextLoss& loss);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Which of the two F3 and Shift+F3 follow: the one used last.
  enum class TStepper : std::uint8_t { sNone, sBar, sPanel };
  bool StepsInPanel() const;

  // The bar's pattern in the code page, when there is one that can match.
  std::optional<std::string> BarPattern() const;
  // The replacement as the record will hold it; what it loses is told of.
  std::string ReplacementBytes();
  void ReportLostCharacters(const TTextLoss& loss);
  std::string_view CurrentText() const;
  // The box's selection in record offsets.
  std::pair<std::int32_t, std::int32_t> CurrentSelection() const;
  void SelectInText(std::int32_t offset, std::int32_t length);
  void OpenBar(bool replace);
  void SearchAsTyped();
  // The bar's pattern as a matcher, what is typed in the page committed
  // first; none when there is no pattern that can match or, for a command on
  // the page (inPage), no page.
  std::optional<TMatcher> PreparedMatcher(bool inPage);
  // A record's text (text) replaced whole, the caret put at its start.
  void ReplaceWholeText(TPosition record, std::string_view text, std::string replaced);
  // Next (step 1) or previous (-1) hit in the page from the selection.
  bool FindInPage(int step, bool fromSelectionStart);
  void UpdateCount();
  void Replace();
  void ReplaceAll();
  void ReplaceEverywhere();
  void BarClosed();

  void Applied(const TEdit& edit) override;
  void Settled() override;

  TOutlineEditor& outline_;
  TDocumentEditor& editing_;
  TFindBar& bar_;
  TSearchPanel& panel_;
  QDockWidget& dock_;
  TPrompts& prompts_;
  QWidget* dialogParent_;
  // What the editor reported since it last settled.
  bool restartPanel_ = false;
  std::vector<TPosition> changedTexts_;
  bool countStale_ = false;
  int replacing_ = 0;
  TStepper lastUsed_ = TStepper::sNone;
};

}  // namespace folion
