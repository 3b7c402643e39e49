#pragma once

// The window's share of the outline editor, for the benchmarks that drive it:
// its controls laid out in a 1024 × 768 window on screen, and prompts that
// answer nothing.
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTreeView>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "AppDocument.h"
#include "OutlineEditor.h"
#include "Prompts.h"

namespace folion::bench {

class TNoPrompts final : public TPrompts {
 public:
  TAnswer AskYesNoCancel(QWidget*, const QString&, const QString&, TAnswer) override {
    return paCancel;
  }
  std::optional<QString> OpenFileName(QWidget*, TFileDialogState&, const QString&) override {
    return std::nullopt;
  }
  std::optional<QString> SaveFileName(QWidget*, TFileDialogState&, const QString&) override {
    return std::nullopt;
  }
  std::optional<TFontChoice> ChooseFont(QWidget*, const TFontChoice&,
                                        const std::function<void(const TFontChoice&)>&) override {
    return std::nullopt;
  }
  void ShowError(QWidget*, const QString&, const QString&) override {}
};

struct TEditorHarness {
  TAppDocument document;
  TNoPrompts prompts;
  QWidget window;
  std::unique_ptr<TOutlineEditor> editor;

  TEditorHarness() {
    editor = std::make_unique<TOutlineEditor>(document, prompts, &window);
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(editor->PageTree());
    layout->addWidget(editor->Panel1(), 1);
    window.resize(1024, 768);
    window.show();
  }
};

}  // namespace folion::bench
