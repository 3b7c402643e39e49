#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace folion {

// Where a file dialog opens and which filter it shows; both are persisted.
struct TFileDialogState {
  QString InitialDir;
  int FilterIndex = 1;  // 1-based, as the filter list counts
};

// What the font dialog chooses: the font with its effects and the text colour.
// An invalid Color is the system's window-text colour.
struct TFontChoice {
  QFont Font;
  QColor Color;

  bool operator==(const TFontChoice&) const = default;
};

// Every modal dialog the window shows goes through this, so tests can answer
// them without a window on screen. The window owns the one instance.
class TPrompts {
 public:
  enum TAnswer { paYes, paNo, paCancel };

  virtual ~TPrompts() = default;

  // Yes/No/Cancel question with the question icon and defaultAnswer's
  // button the default (what Enter answers). Closing the box answers
  // paCancel.
  virtual TAnswer AskYesNoCancel(QWidget* parent, const QString& caption, const QString& text,
                                 TAnswer defaultAnswer = paYes) = 0;
  // Open dialog; fileName is shown in its name field. Updates state's folder
  // and filter as the user left them. nullopt when cancelled.
  virtual std::optional<QString> OpenFileName(QWidget* parent, TFileDialogState& state,
                                              const QString& fileName) = 0;
  // Save dialog; asks itself before an existing file is replaced and appends
  // the default extension "fld" to a name without one.
  virtual std::optional<QString> SaveFileName(QWidget* parent, TFileDialogState& state,
                                              const QString& fileName) = 0;
  // Font dialog with the effects, the colour and an Apply button; apply runs
  // for each Apply click. nullopt when cancelled.
  virtual std::optional<TFontChoice> ChooseFont(
      QWidget* parent, const TFontChoice& initial,
      const std::function<void(const TFontChoice&)>& apply) = 0;
  // Error box: error icon and a single OK button.
  virtual void ShowError(QWidget* parent, const QString& caption, const QString& text) = 0;
  // Export: a save dialog with one filter per export format, in the order
  // of ExportDialogFilters; the filter chosen is left in state. nullopt when
  // cancelled.
  virtual std::optional<QString> ExportFileName(QWidget* /*parent*/, TFileDialogState& /*state*/,
                                                const QString& /*fileName*/) {
    return std::nullopt;
  }
  // Import: an open dialog over the files other programs write.
  virtual std::optional<QString> ImportFileName(QWidget* /*parent*/, TFileDialogState& /*state*/) {
    return std::nullopt;
  }
  // What an export takes: 0 the whole document, 1 the current group with its
  // pages, 2 the current page; choices above last are not offered.
  virtual std::optional<int> ChooseExportScope(QWidget* /*parent*/, int /*last*/) {
    return std::nullopt;
  }
  // A question answered by one of the buttons, named in order; the first is
  // the default, the last answers Esc. The button's index, nullopt when the
  // box is closed.
  virtual std::optional<int> AskChoice(QWidget* /*parent*/, const QString& /*caption*/,
                                       const QString& /*text*/, const QStringList& /*buttons*/) {
    return std::nullopt;
  }
  // A list to choose one row from, the first one chosen at the start; the
  // row's index, nullopt when cancelled.
  virtual std::optional<int> ChooseFromList(QWidget* /*parent*/, const QString& /*caption*/,
                                            const QString& /*label*/, const QStringList& /*rows*/) {
    return std::nullopt;
  }
};

}  // namespace folion
