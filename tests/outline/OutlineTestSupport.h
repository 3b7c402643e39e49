#pragma once

#include <gtest/gtest.h>

#include <QFont>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppDocument.h"
#include "EditingTestSupport.h"
#include "OutlineEditor.h"
#include "Prompts.h"

namespace folion::test {

// Answers the dialogs from a script; only the font dialog is used here.
class TScriptedPrompts final : public TPrompts {
 public:
  // Choices to Apply in the dialog, in order, before it closes with Result.
  std::vector<TFontChoice> Applied;
  std::optional<TFontChoice> Result;
  int FontDialogs = 0;
  TFontChoice Initial;

  TAnswer AskYesNoCancel(QWidget*, const QString&, const QString&) override { return paCancel; }
  std::optional<QString> OpenFileName(QWidget*, TFileDialogState&, const QString&) override {
    return std::nullopt;
  }
  std::optional<QString> SaveFileName(QWidget*, TFileDialogState&, const QString&) override {
    return std::nullopt;
  }
  std::optional<TFontChoice> ChooseFont(
      QWidget*, const TFontChoice& initial,
      const std::function<void(const TFontChoice&)>& apply) override {
    ++FontDialogs;
    Initial = initial;
    for (const TFontChoice& choice : Applied) apply(choice);
    return Result;
  }
  void ShowError(QWidget*, const QString&, const QString&) override {}
};

// A window-like host with the editor's controls laid out and shown.
class TEditorFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Selects a node as the user does: a click on it.
  void ClickNode(std::int32_t group, std::int32_t item);
  // Types text into the box where its caret is (non-ASCII included).
  void Type(const QString& text);
  void TypeKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  QString BoxText() const;
  // The record at the position (group text or page text).
  std::string& RecordText();
  // Whether the tree, title and box show exactly the document and its position.
  ::testing::AssertionResult MirrorsDocument() const;

  TAppDocument document;
  TScriptedPrompts prompts;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<TOutlineEditor> editor;
};

}  // namespace folion::test

namespace folion::test {

// The index in the tree's image list of the picture a node shows, -1 if none.
int ImageOf(const QModelIndex& node);

}  // namespace folion::test
