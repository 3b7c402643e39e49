#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <optional>
#include <ostream>
#include <vector>

#include "Prompts.h"

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace folion::testing {

// Answers the window's dialogs from queues filled by the test and records
// what each dialog was shown. A dialog with no answer queued fails the test.
class TScriptedPrompts final : public TPrompts {
 public:
  struct TMessage {
    QString Caption;
    QString Text;
    // The answer Enter gives (questions only).
    TAnswer Default = paYes;
  };
  struct TFileDialog {
    TFileDialogState State;  // as the dialog opened
    QString FileName;        // its name field
  };
  // Choices Applied in turn, then the dialog closes with Result.
  struct TFontDialogScript {
    std::vector<TFontChoice> Applied;
    std::optional<TFontChoice> Result;
  };

  std::deque<TAnswer> Answers;
  std::deque<std::optional<QString>> OpenAnswers;
  std::deque<std::optional<QString>> SaveAnswers;
  std::deque<TFontDialogScript> FontAnswers;
  std::deque<std::optional<int>> ListAnswers;
  std::deque<std::optional<QString>> ExportAnswers;
  std::deque<std::optional<QString>> ImportAnswers;
  std::deque<std::optional<int>> ScopeAnswers;
  std::deque<std::optional<int>> ChoiceAnswers;

  std::vector<TMessage> Questions;
  std::vector<TFileDialog> OpenDialogs;
  std::vector<TFileDialog> SaveDialogs;
  std::vector<TMessage> Errors;
  std::vector<TFontChoice> FontDialogs;  // what each font dialog opened with
  std::vector<QStringList> Lists;        // the rows of each list shown
  std::vector<TFileDialog> ExportDialogs;
  std::vector<TFileDialog> ImportDialogs;
  std::vector<int> ScopeDialogs;  // the last choice each offered
  struct TChoice {
    QString Text;
    QStringList Buttons;
  };
  std::vector<TChoice> Choices;

  TAnswer AskYesNoCancel(QWidget*, const QString& caption, const QString& text,
                         TAnswer defaultAnswer = paYes) override {
    Questions.push_back({caption, text, defaultAnswer});
    if (Answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text.toStdString();
      return paCancel;
    }
    const TAnswer answer = Answers.front();
    Answers.pop_front();
    return answer;
  }

  std::optional<QString> OpenFileName(QWidget*, TFileDialogState& state,
                                      const QString& fileName) override {
    return Answer(OpenDialogs, OpenAnswers, state, fileName, "open");
  }

  std::optional<QString> SaveFileName(QWidget*, TFileDialogState& state,
                                      const QString& fileName) override {
    return Answer(SaveDialogs, SaveAnswers, state, fileName, "save");
  }

  std::optional<TFontChoice> ChooseFont(
      QWidget*, const TFontChoice& initial,
      const std::function<void(const TFontChoice&)>& apply) override {
    FontDialogs.push_back(initial);
    if (FontAnswers.empty()) {
      ADD_FAILURE() << "unexpected font dialog";
      return std::nullopt;
    }
    const TFontDialogScript script = FontAnswers.front();
    FontAnswers.pop_front();
    for (const TFontChoice& choice : script.Applied) apply(choice);
    return script.Result;
  }

  void ShowError(QWidget*, const QString& caption, const QString& text) override {
    Errors.push_back({caption, text});
  }

  std::optional<int> AskChoice(QWidget*, const QString&, const QString& text,
                               const QStringList& buttons) override {
    Choices.push_back({text, buttons});
    if (ChoiceAnswers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text.toStdString();
      return std::nullopt;
    }
    const std::optional<int> answer = ChoiceAnswers.front();
    ChoiceAnswers.pop_front();
    return answer;
  }

  std::optional<int> ChooseFromList(QWidget*, const QString&, const QString&,
                                    const QStringList& rows) override {
    Lists.push_back(rows);
    if (ListAnswers.empty()) {
      ADD_FAILURE() << "unexpected list dialog";
      return std::nullopt;
    }
    const std::optional<int> answer = ListAnswers.front();
    ListAnswers.pop_front();
    return answer;
  }

  std::optional<QString> ExportFileName(QWidget*, TFileDialogState& state,
                                        const QString& fileName) override {
    return Answer(ExportDialogs, ExportAnswers, state, fileName, "export");
  }

  std::optional<QString> ImportFileName(QWidget*, TFileDialogState& state) override {
    return Answer(ImportDialogs, ImportAnswers, state, QString(), "import");
  }

  std::optional<int> ChooseExportScope(QWidget*, int last) override {
    ScopeDialogs.push_back(last);
    if (ScopeAnswers.empty()) {
      ADD_FAILURE() << "unexpected export scope dialog";
      return std::nullopt;
    }
    const std::optional<int> answer = ScopeAnswers.front();
    ScopeAnswers.pop_front();
    return answer;
  }

 private:
  static std::optional<QString> Answer(std::vector<TFileDialog>& log,
                                       std::deque<std::optional<QString>>& answers,
                                       const TFileDialogState& state, const QString& fileName,
                                       const char* kind) {
    log.push_back({state, fileName});
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected " << kind << " dialog";
      return std::nullopt;
    }
    // The text is taken out on its own: GCC 12 sees an uninitialised
    // QString in a copied optional that holds none.
    const bool given = answers.front().has_value();
    const QString text = given ? *answers.front() : QString();
    answers.pop_front();
    if (!given) return std::nullopt;
    return text;
  }
};

}  // namespace folion::testing
