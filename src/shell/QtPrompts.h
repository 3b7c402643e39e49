#pragma once

#include <QStringList>

#include "Prompts.h"

namespace folion {

// The file dialogs' filter list, in the order their 1-based index counts.
QStringList FileDialogFilters();
// The export dialog's filters: plain text, Markdown, HTML, OPML, PDF.
QStringList ExportDialogFilters();
// The import dialog's filters, every importable kind first.
QStringList ImportDialogFilters();

// The prompts over Qt's own dialogs.
class TQtPrompts final : public TPrompts {
 public:
  TAnswer AskYesNoCancel(QWidget* parent, const QString& caption, const QString& text,
                         TAnswer defaultAnswer = paYes) override;
  std::optional<QString> OpenFileName(QWidget* parent, TFileDialogState& state,
                                      const QString& fileName) override;
  std::optional<QString> SaveFileName(QWidget* parent, TFileDialogState& state,
                                      const QString& fileName) override;
  std::optional<TFontChoice> ChooseFont(
      QWidget* parent, const TFontChoice& initial,
      const std::function<void(const TFontChoice&)>& apply) override;
  void ShowError(QWidget* parent, const QString& caption, const QString& text) override;
  std::optional<QString> ExportFileName(QWidget* parent, TFileDialogState& state,
                                        const QString& fileName) override;
  std::optional<QString> ImportFileName(QWidget* parent, TFileDialogState& state) override;
  std::optional<int> ChooseExportScope(QWidget* parent, int last) override;
  std::optional<int> AskChoice(QWidget* parent, const QString& caption, const QString& text,
                               const QStringList& buttons) override;
  std::optional<int> ChooseFromList(QWidget* parent, const QString& caption, const QString& label,
                                    const QStringList& rows) override;
};

}  // namespace folion
