#include "QtPrompts.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>

namespace folion {

namespace {

constexpr char kDefaultSuffix[] = "fld";

// The patterns of a filter entry, "name (*.a *.b)"; "*.*" stands for every
// file, with or without an extension, as the filter list means it.
QStringList FilterPatterns(const QString& filter) {
  const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
  const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
  const QString inner = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
  QStringList patterns = inner.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (QString& pattern : patterns)
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
  return patterns;
}

// Qt's dialog reads "*.*" literally and would hide files without an
// extension; its list is given the patterns as meant.
void UseFilterPatterns(QFileDialog& dialog, const QString& filter) {
  if (auto* model = dialog.findChild<QFileSystemModel*>())
    model->setNameFilters(FilterPatterns(filter));
}

// Both dialogs open where the commands last put them, show the name part of
// the document's file and the persisted filter; only OK changes the filter.
std::optional<QString> RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode,
                                     TFileDialogState& state, const QString& fileName) {
  QFileDialog dialog(parent);
  // Qt's own dialog: its list can be told what "*.*" means.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  dialog.setDefaultSuffix(QString::fromLatin1(kDefaultSuffix));
  const QStringList filters = FileDialogFilters();
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.value(state.FilterIndex - 1, filters.front()));
  UseFilterPatterns(dialog, dialog.selectedNameFilter());
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog](const QString& filter) { UseFilterPatterns(dialog, filter); });
  if (!state.InitialDir.isEmpty()) dialog.setDirectory(state.InitialDir);
  dialog.selectFile(fileName);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  const qsizetype filter = filters.indexOf(dialog.selectedNameFilter());
  if (filter >= 0) state.FilterIndex = static_cast<int>(filter) + 1;
  return chosen.front();
}

}  // namespace

QStringList FileDialogFilters() {
  return {QStringLiteral("dokumenty Folionu (*.fld)"), QStringLiteral("dokumenty Tessaru (*.tsd)"),
          QStringLiteral("všechny soubory (*.*)")};
}

TPrompts::TAnswer TQtPrompts::AskYesNoCancel(QWidget* parent, const QString& caption,
                                             const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, text,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
  // The text holds a file name, which may look like markup.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return paYes;
    case QMessageBox::No:
      return paNo;
    default:
      return paCancel;
  }
}

std::optional<QString> TQtPrompts::OpenFileName(QWidget* parent, TFileDialogState& state,
                                                const QString& fileName) {
  return RunFileDialog(parent, QFileDialog::AcceptOpen, state, fileName);
}

std::optional<QString> TQtPrompts::SaveFileName(QWidget* parent, TFileDialogState& state,
                                                const QString& fileName) {
  return RunFileDialog(parent, QFileDialog::AcceptSave, state, fileName);
}

std::optional<QFont> TQtPrompts::ChooseFont(QWidget* parent, const QFont& initial,
                                            const std::function<void(const QFont&)>& apply) {
  // Qt's own dialog, not the platform's, so that it has a button box to take
  // the Apply button.
  QFontDialog dialog(initial, parent);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
    QPushButton* applyButton = buttons->addButton(QDialogButtonBox::Apply);
    QObject::connect(applyButton, &QPushButton::clicked, &dialog, [&dialog, &apply] {
      if (apply) apply(dialog.currentFont());
    });
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFont();
}

void TQtPrompts::ShowError(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace folion
