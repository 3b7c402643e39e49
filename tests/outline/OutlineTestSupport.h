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
#include "ScriptedPrompts.h"

namespace folion::test {

using testing::TScriptedPrompts;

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
