#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "FAObjects.h"
#include "Registry.h"

namespace folion {

class TCheckForm;

// Makes the program the desktop's handler of the file types in
// `associations`, tests that it still is, and runs the check dialog.
//
// The main window owns one, named FileAssociations, and drives it like this:
//   FileAssociations = new TFileAssociations(this);   // after the title is set
//   FileAssociations->ReadConfiguration(TFileAssociations::ShippedConfiguration());
//   FileAssociations->CheckOnAppStart = <restored "FileAssociations.CheckOnAppStart">;
//   FileAssociations->Loaded();                        // before FormCreate
// and ToolsFileAssoc calls ShowCheckDialog(). Both may raise
// ERegistryException ("Failed to set data for ''") when the dialog's changes
// cannot be written; the window shows it with its error display. Tests give
// it a registry in memory and a dialog runner that answers instead of the user.
class TFileAssociations final : public QObject {
  Q_OBJECT
 public:
  // Runs the prepared dialog and returns its result (QDialog::Accepted or
  // Rejected). The default shows it modally.
  using TCheckDialogRunner = std::function<int(TCheckForm& form)>;

  // The registry defaults to the desktop's (TXdgRegistry) and the program
  // path to the running executable. Captures the application title.
  explicit TFileAssociations(QObject* owner = nullptr,
                             std::unique_ptr<TRegistryLayer> registry = nullptr,
                             const QString& exeName = QString());
  ~TFileAssociations() override;

  TAssociations associations;
  bool CheckOnAppStart = false;

  TRegistryLayer& Registry() noexcept { return *registry_; }

  // The window's stored configuration of this component: the property
  // "associations.ItemsData", then "CheckOnAppStart".
  void ReadConfiguration(const QByteArray& data);
  QByteArray WriteConfiguration();
  // The configuration the program ships with: its own document type, check on.
  static QByteArray ShippedConfiguration();

  static void SplitExtensions(const QString& text, QStringList& list);
  void RegisterAssociation(const TAssociation& association);
  void UnregisterAssociation(const TAssociation& association);
  bool IsRegistered(const TAssociation& association);
  bool AllRegistered();
  // Raises ERegistryException when a value cannot be written.
  void ShowCheckDialog();
  // The start-up check: the dialog when the check is on and a type is missing.
  void Loaded();

  void SetCheckDialogRunner(TCheckDialogRunner runner) { runner_ = std::move(runner); }

  // The values the layout expects for an association.
  QString IconValue(const TAssociation& association) const;
  QString CommandValue(const TAction& action) const;
  // The keys an association writes, in writing order, with their values.
  QList<QPair<QString, QString>> ExpectedKeys(const TAssociation& association) const;

 private:
  std::unique_ptr<TRegistryLayer> registry_;
  QString exeName_;
  QString appTitle_;
  TCheckDialogRunner runner_;
};

}  // namespace folion
