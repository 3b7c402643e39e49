#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Filer.h"
#include "OwnedList.h"

namespace folion {

// Which file is meant for an icon or an action. Stored in one byte; a stored
// value beyond the named ones is kept as it is.
enum TAppSource : std::uint8_t { asCurrentApp = 0, asOtherApp = 1 };

// "Cannot assign a %s to a %s".
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An object that can copy itself from another and store properties of its own.
class TPersistent {
 public:
  virtual ~TPersistent() = default;
  virtual QString ClassName() const { return QStringLiteral("TPersistent"); }
  // Copies source into this object; the base knows no kind of object and
  // fails with EConvertError.
  virtual void Assign(const TPersistent* source);
  virtual void DefineProperties(TFiler& filer);

 protected:
  // Asks source to copy itself into this object; fails for the base.
  virtual void AssignTo(TPersistent* dest) const;
};

// One shell action (verb) of a file class.
struct TAction {
  QString Name;  // the verb, for example "open"
  TAppSource AppSource = asCurrentApp;
  QString AppFile;  // used only for asOtherApp
  QString Params;   // written after the program path; "%1" stands for the file
};

class TActions final : public TOwnedList<TAction> {};

// One file class.
class TAssociation {
 public:
  QString ClassName;    // for example "Folion.Document"
  QString Description;  // for example "dokument Folion"
  QString Extensions;   // without dots, single spaces between: "TXT DOC RTF"
  TAppSource IconSource = asCurrentApp;
  QString IconFile;  // used only for asOtherApp
  std::int32_t IconIndex = 0;
  TActions Actions;

  void ReadData(TReader& reader);
  void WriteData(TWriter& writer) const;
};

// Every file class the program registers; stored as the property "ItemsData".
class TAssociations final : public TPersistent, public TOwnedList<TAssociation> {
 public:
  ~TAssociations() override;
  QString ClassName() const override { return QStringLiteral("TAssociations"); }
  // A deep copy of another collection; an absent source empties this one.
  void Assign(const TPersistent* source) override;
  void DefineProperties(TFiler& filer) override;

  void ReadItemsData(TReader& reader);
  void WriteItemsData(TWriter& writer) const;
};

}  // namespace folion
