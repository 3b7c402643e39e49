#include "QtPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <vector>

#include "Application.h"
#include "PlatformStore.h"

namespace folion {

namespace {

constexpr char kDefaultSuffix[] = "fld";

// A box asked before its window shows (at the start) would be placed by the
// hidden window's geometry, off centre; without a parent it is centred on
// the screen.
QWidget* ShownParent(QWidget* parent) {
  return parent != nullptr && parent->window()->isVisible() ? parent : nullptr;
}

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

// Qt's open dialog adds the default extension to every name without a dot,
// so a file without an extension, which "*.*" lists, could never be opened.
// Opening, this one takes such a name as it stands when a file of exactly
// that name exists, else with the default extension, and otherwise says the
// file is not there, as Qt's dialog does. Saving is Qt's own.
class TDocumentFileDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    if (acceptMode() != AcceptOpen) {
      QFileDialog::accept();
      return;
    }
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = edit != nullptr ? edit->text().trimmed() : QString();
    const QFileInfo info(directory(), typed);
    if (typed.isEmpty() || info.isDir()) {
      QFileDialog::accept();  // nothing to look up, or a folder to go to
      return;
    }
    const QString suffix = defaultSuffix();
    if (info.isFile()) {
      // The chosen name is read once the dialog has closed, so the extension
      // stays off from here on.
      setDefaultSuffix(QString());
      QFileDialog::accept();
      return;
    }
    if (!info.fileName().contains(QLatin1Char('.')) && !suffix.isEmpty() &&
        QFileInfo(info.filePath() + QLatin1Char('.') + suffix).isFile()) {
      QFileDialog::accept();
      return;
    }
    QMessageBox::warning(
        this, windowTitle(),
        QCoreApplication::translate(
            "QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.")
            .arg(info.fileName()));
  }
};

// Qt's own icon provider guesses a file's type from its contents when the
// name does not tell; reading a special file (/proc/kmsg, say) can block the
// dialog, and with it the program, for good. This one goes by the name and
// the kind of entry only.
class TNameOnlyIconProvider final : public QFileIconProvider {
 public:
  TNameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override {
    if (info.isDir()) return QFileIconProvider::icon(Folder);
    const QMimeType type = TypeByName(info);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    return icon.isNull() ? QFileIconProvider::icon(File) : icon;
  }

  QString type(const QFileInfo& info) const override {
    // Qt has no Czech text for it.
    if (info.isDir()) return QStringLiteral("Složka");
    return TypeByName(info).comment();
  }

 private:
  static QMimeType TypeByName(const QFileInfo& info) {
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  }
};

// The extension of a filter's first pattern ("*.html" gives "html"), empty
// for "*.*".
QString FilterSuffix(const QString& filter) {
  const QStringList patterns = FilterPatterns(filter);
  if (patterns.isEmpty() || !patterns.front().startsWith(QLatin1String("*."))) return {};
  return patterns.front().mid(2);
}

// Every file dialog opens where the commands last put it, shows the name
// part of the document's file and the persisted filter; only OK changes the
// filter. suffix: the extension a name without one gets; empty: that of the
// filter chosen.
std::optional<QString> RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode,
                                     TFileDialogState& state, const QString& fileName,
                                     const QStringList& filters = FileDialogFilters(),
                                     const QString& suffix = QString::fromLatin1(kDefaultSuffix)) {
  // Outlives the dialog, which keeps a pointer to it.
  TNameOnlyIconProvider icons;
  TDocumentFileDialog dialog(parent);
  dialog.setAcceptMode(mode);
  const bool system = SystemFileDialogs();
  if (system) {
    // The system's dialog reads "*.*" as every file and looks names up
    // itself; the open dialog takes only a file that is there. Its caption
    // is the Czech system's own (Wine's dialog has none of its own).
    const bool open = mode == QFileDialog::AcceptOpen;
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setWindowTitle(open ? QStringLiteral("Otevřít") : QStringLiteral("Uložit jako"));
  } else {
    // Qt's own dialog: its list can be told what "*.*" means.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dialog.setIconProvider(&icons);
    // The open dialog looks names up itself (above), so it takes any name here.
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  dialog.setDefaultSuffix(suffix);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.value(state.FilterIndex - 1, filters.front()));
  const bool suffixOfFilter = suffix.isEmpty() && mode == QFileDialog::AcceptSave;
  if (suffixOfFilter) dialog.setDefaultSuffix(FilterSuffix(dialog.selectedNameFilter()));
  if (!system) UseFilterPatterns(dialog, dialog.selectedNameFilter());
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, suffixOfFilter, system](const QString& filter) {
                     if (!system) UseFilterPatterns(dialog, filter);
                     if (suffixOfFilter) dialog.setDefaultSuffix(FilterSuffix(filter));
                   });
  if (!state.InitialDir.isEmpty()) dialog.setDirectory(state.InitialDir);
  dialog.selectFile(fileName);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  const qsizetype filter = filters.indexOf(dialog.selectedNameFilter());
  if (filter >= 0) state.FilterIndex = static_cast<int>(filter) + 1;
  return chosen.front();
}

// The sixteen colours a font dialog offers, in its order.
struct TNamedColor {
  const char* Name;  // UTF-8
  QRgb Rgb;
};
constexpr TNamedColor kStandardColors[] = {
    {"Černá", 0x000000},           {"Kaštanová", 0x800000},
    {"Zelená", 0x008000},          {"Olivová", 0x808000},
    {"Námořnická modř", 0x000080}, {"Fialová", 0x800080},
    {"Šedozelená", 0x008080},      {"Šedá", 0x808080},
    {"Stříbrná", 0xC0C0C0},        {"Červená", 0xFF0000},
    {"Limetková", 0x00FF00},       {"Žlutá", 0xFFFF00},
    {"Modrá", 0x0000FF},           {"Fuchsiová", 0xFF00FF},
    {"Azurová", 0x00FFFF},         {"Bílá", 0xFFFFFF},
};

QIcon ColorSwatch(const QColor& color) {
  QPixmap swatch(16, 12);
  swatch.fill(color);
  return QIcon(swatch);
}

// The colour control that Qt's font dialog lacks, in its effects box under
// the strike-out and underline boxes. The system colour shows as the entry
// of its value; a colour that is none of the sixteen gets an entry of its own.
class TFontColorControl {
 public:
  TFontColorControl(QFontDialog& dialog, const QColor& initial) : initial_(initial) {
    auto* effect = dialog.findChild<QCheckBox*>();
    auto* effects = effect != nullptr ? qobject_cast<QGroupBox*>(effect->parentWidget()) : nullptr;
    if (effects == nullptr || effects->layout() == nullptr) return;
    combo_ = new QComboBox(effects);
    combo_->setObjectName(QStringLiteral("ColorCombo"));
    auto* label = new QLabel(QStringLiteral("Barva:"), effects);
    label->setBuddy(combo_);
    effects->layout()->addWidget(label);
    effects->layout()->addWidget(combo_);
    for (const TNamedColor& named : kStandardColors) {
      const QColor color = QColor::fromRgb(named.Rgb);
      combo_->addItem(ColorSwatch(color), QString::fromUtf8(named.Name), color);
    }
    const QColor shown = initial.isValid()
                             ? initial
                             : QApplication::palette().color(QPalette::Active, QPalette::Text);
    initialIndex_ = -1;
    for (int i = 0; i < combo_->count(); ++i)
      if (combo_->itemData(i).value<QColor>().rgb() == shown.rgb()) initialIndex_ = i;
    if (initialIndex_ < 0) {
      combo_->addItem(ColorSwatch(shown), QStringLiteral("Vlastní"), shown);
      initialIndex_ = combo_->count() - 1;
    }
    combo_->setCurrentIndex(initialIndex_);
    // The sample shows the colour too.
    for (auto* edit : dialog.findChildren<QLineEdit*>()) {
      if (qobject_cast<QGroupBox*>(edit->parentWidget()) == nullptr) continue;
      const auto paint = [edit, combo = combo_] {
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Text, combo->currentData().value<QColor>());
        edit->setPalette(colours);
      };
      paint();
      samplePainter_ = QObject::connect(combo_, &QComboBox::currentIndexChanged, edit, paint);
    }
  }
  // The dialog outlives this; nothing is painted while it takes its children down.
  ~TFontColorControl() { QObject::disconnect(samplePainter_); }
  TFontColorControl(const TFontColorControl&) = delete;
  TFontColorControl& operator=(const TFontColorControl&) = delete;

  // Left as it opened, the colour stays what it was, the system's included.
  QColor Color() const {
    if (combo_ == nullptr || combo_->currentIndex() == initialIndex_) return initial_;
    return combo_->currentData().value<QColor>();
  }

 private:
  QColor initial_;
  QComboBox* combo_ = nullptr;
  int initialIndex_ = -1;
  QMetaObject::Connection samplePainter_;
};

// The font as the system shows it: the family fontconfig put in place of
// the one asked for (the layout's "Courier New" is seldom installed), the
// size in points and the style. The font dialog lists only what exists.
QFont ShownFont(const QFont& font) {
  const QFontInfo info(font);
  QFont shown(info.family());
  shown.setStyleName(info.styleName());
  shown.setWeight(static_cast<QFont::Weight>(info.weight()));
  shown.setItalic(info.italic());
  shown.setPointSize(info.pointSize());
  shown.setUnderline(font.underline());
  shown.setStrikeOut(font.strikeOut());
  return shown;
}

// The font dialog's start: the box's font as asked for, and as the box really
// shows it (what the dialog opens on).
struct TFontStart {
  QFont Initial;
  QFont Shown;
};

// What the dialog gave, as the box's font: only what the user changed there
// changes, so OK unchanged leaves the box exactly as it was and the family
// name stays the one asked for until another is chosen.
QFont ChosenFont(const TFontStart& start, const QFont& chosen) {
  const QFont& shown = start.Shown;
  // Another family: the user's choice as the dialog gives it.
  if (chosen.family() != shown.family()) return chosen;
  QFont font = start.Initial;
  if (chosen.pointSize() != shown.pointSize()) font.setPointSize(chosen.pointSize());
  if (chosen.weight() != shown.weight()) font.setWeight(chosen.weight());
  if (chosen.italic() != shown.italic()) font.setItalic(chosen.italic());
  font.setUnderline(chosen.underline());
  font.setStrikeOut(chosen.strikeOut());
  return font;
}

}  // namespace

QStringList ExportDialogFilters() {
  return {QStringLiteral("prostý text (*.txt)"), QStringLiteral("Markdown (*.md)"),
          QStringLiteral("stránka HTML (*.html *.htm)"), QStringLiteral("osnova OPML (*.opml)"),
          QStringLiteral("dokument PDF (*.pdf)")};
}

QStringList ImportDialogFilters() {
  return {QStringLiteral("všechny podporované (*.opml *.md *.markdown *.txt *.ctd *.trln)"),
          QStringLiteral("osnova OPML (*.opml)"),
          QStringLiteral("Markdown (*.md *.markdown)"),
          QStringLiteral("prostý text (*.txt)"),
          QStringLiteral("sešit CherryTree (*.ctd)"),
          QStringLiteral("soubor TreeLine (*.trln)"),
          QStringLiteral("všechny soubory (*.*)")};
}

std::optional<QString> TQtPrompts::ExportFileName(QWidget* parent, TFileDialogState& state,
                                                  const QString& fileName) {
  return RunFileDialog(parent, QFileDialog::AcceptSave, state, fileName, ExportDialogFilters(),
                       QString());
}

std::optional<QString> TQtPrompts::ImportFileName(QWidget* parent, TFileDialogState& state) {
  return RunFileDialog(parent, QFileDialog::AcceptOpen, state, QString(), ImportDialogFilters(),
                       QString());
}

std::optional<int> TQtPrompts::ChooseExportScope(QWidget* parent, int last) {
  QDialog dialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  dialog.setWindowTitle(QStringLiteral("Exportovat"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QStringLiteral("Co exportovat:"), &dialog));
  const QString captions[] = {QStringLiteral("&Celý dokument"),
                              QStringLiteral("Aktuální s&kupinu se stránkami"),
                              QStringLiteral("Aktuální &stránku")};
  std::vector<QRadioButton*> choices;
  for (int i = 0; i < 3; ++i) {
    auto* choice = new QRadioButton(captions[i], &dialog);
    choice->setEnabled(i <= last);
    layout->addWidget(choice);
    choices.push_back(choice);
  }
  choices.front()->setChecked(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Pokračovat"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Storno"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  for (int i = 0; i < 3; ++i)
    if (choices[static_cast<std::size_t>(i)]->isChecked()) return i;
  return 0;
}

QStringList FileDialogFilters() {
  return {QStringLiteral("dokumenty Folionu (*.fld)"), QStringLiteral("dokumenty Tessaru (*.tsd)"),
          QStringLiteral("všechny soubory (*.*)")};
}

TPrompts::TAnswer TQtPrompts::AskYesNoCancel(QWidget* parent, const QString& caption,
                                             const QString& text, TAnswer defaultAnswer) {
  QMessageBox box(QMessageBox::Question, LiteralWindowTitle(caption), text,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, ShownParent(parent));
  // The text holds a file name, which may look like markup.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(defaultAnswer == paYes  ? QMessageBox::Yes
                       : defaultAnswer == paNo ? QMessageBox::No
                                               : QMessageBox::Cancel);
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

std::optional<int> TQtPrompts::AskChoice(QWidget* parent, const QString& caption,
                                         const QString& text, const QStringList& buttons) {
  QMessageBox box(QMessageBox::Question, LiteralWindowTitle(caption), text, QMessageBox::NoButton,
                  ShownParent(parent));
  box.setTextFormat(Qt::PlainText);
  QList<QAbstractButton*> shown;
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    const bool last = i + 1 == buttons.size() && buttons.size() > 1;
    shown.append(box.addButton(
        buttons.at(i), last ? QMessageBox::RejectRole
                            : (i == 0 ? QMessageBox::AcceptRole : QMessageBox::ActionRole)));
  }
  if (!shown.isEmpty()) {
    box.setDefaultButton(qobject_cast<QPushButton*>(shown.front()));
    box.setEscapeButton(shown.back());
  }
  box.exec();
  const qsizetype index = shown.indexOf(box.clickedButton());
  if (index < 0) return std::nullopt;
  return static_cast<int>(index);
}

// The prompts' caption and text, in TPrompts' order; a swap shows in the box.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::optional<int> TQtPrompts::ChooseFromList(QWidget* parent, const QString& caption,
                                              const QString& label, const QStringList& rows) {
  // A question with a list, not a window: no minimize or maximize.
  QDialog dialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  dialog.setWindowTitle(LiteralWindowTitle(caption));
  auto* layout = new QVBoxLayout(&dialog);
  auto* text = new QLabel(label, &dialog);
  text->setTextFormat(Qt::PlainText);
  auto* list = new QListWidget(&dialog);
  list->addItems(rows);
  list->setCurrentRow(0);
  text->setBuddy(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Otevřít"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Storno"));
  buttons->button(QDialogButtonBox::Ok)->setEnabled(!rows.isEmpty());
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
  layout->addWidget(text);
  layout->addWidget(list);
  layout->addWidget(buttons);
  dialog.resize(dialog.sizeHint().expandedTo(QSize(420, 320)));
  if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
  return list->currentRow();
}

std::optional<QString> TQtPrompts::OpenFileName(QWidget* parent, TFileDialogState& state,
                                                const QString& fileName) {
  return RunFileDialog(parent, QFileDialog::AcceptOpen, state, fileName);
}

std::optional<QString> TQtPrompts::SaveFileName(QWidget* parent, TFileDialogState& state,
                                                const QString& fileName) {
  return RunFileDialog(parent, QFileDialog::AcceptSave, state, fileName);
}

std::optional<TFontChoice> TQtPrompts::ChooseFont(
    QWidget* parent, const TFontChoice& initial,
    const std::function<void(const TFontChoice&)>& apply) {
  // Qt's own dialog, not the platform's, so that it has a button box to take
  // the Apply button and an effects box to take the colour. It opens on the
  // font the box really shows.
  const TFontStart start{.Initial = initial.Font, .Shown = ShownFont(initial.Font)};
  QFontDialog dialog(start.Shown, parent);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setCurrentFont(start.Shown);
  const TFontColorControl color(dialog, initial.Color);
  if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
    QPushButton* applyButton = buttons->addButton(QDialogButtonBox::Apply);
    QObject::connect(applyButton, &QPushButton::clicked, &dialog,
                     [&dialog, &apply, &color, &start] {
                       if (apply) apply({ChosenFont(start, dialog.currentFont()), color.Color()});
                     });
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return TFontChoice{ChosenFont(start, dialog.selectedFont()), color.Color()};
}

void TQtPrompts::ShowError(QWidget* parent, const QString& caption, const QString& text) {
  // The caption is the application title, which holds the document's name.
  QMessageBox box(QMessageBox::Critical, LiteralWindowTitle(caption), text, QMessageBox::Ok,
                  ShownParent(parent));
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace folion
