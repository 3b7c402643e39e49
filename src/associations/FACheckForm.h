#pragma once

#include <QDialog>
#include <QImage>
#include <QList>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace folion {

// The dialog in which the user ticks the file types to associate with the
// program. Its parts are prepared by TFileAssociations::ShowCheckDialog.
class TCheckForm final : public QDialog {
  Q_OBJECT
 public:
  explicit TCheckForm(QWidget* parent = nullptr);

  QLabel* PromptLabel1;
  QLabel* PromptLabel2;
  QLabel* Label3;
  // One row per association: column 0 "Přípony" with the check box and the
  // icon, column 1 "Popis".
  QTreeWidget* AssocView;
  QCheckBox* TestAssocCheck;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;
  // The rows' 16 x 16 icons; image i belongs to row i.
  QList<QImage> ImageList;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Gives the prompts the lines their texts need in the font in use.
  void FitToText();
};

}  // namespace folion
