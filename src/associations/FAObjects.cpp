#include "FAObjects.h"

#include "FLDocumentObjects.h"

namespace folion {

namespace {

[[noreturn]] void AssignError(const TPersistent* source, const TPersistent& dest) {
  const QString sourceName = source ? source->ClassName() : QStringLiteral("nil");
  throw EConvertError(
      QStringLiteral("Cannot assign a %1 to a %2").arg(sourceName, dest.ClassName()).toStdString());
}

// A stored source keeps only its low byte.
TAppSource ReadSource(TReader& reader) {
  // The cast to unsigned comes before the mask, so negative numbers are reduced too: 257 becomes 1
  // (asOtherApp), -1 becomes 255 and 2 stays 2.
  return static_cast<TAppSource>(static_cast<std::uint32_t>(reader.ReadInteger()) & 0xFFu);
}

}  // namespace

// Leaves the copying to the source, whose AssignTo may know how to fill this object. Unless a
// class overrides AssignTo, the call ends in EConvertError.
void TPersistent::Assign(const TPersistent* source) {
  if (source) {
    source->AssignTo(this);
    return;
  }
  AssignError(nullptr, *this);
}

void TPersistent::AssignTo(TPersistent* dest) const { AssignError(this, *dest); }

void TPersistent::DefineProperties(TFiler& /*filer*/) {}

// Actions are appended, not replaced, so the association must be new; ReadItemsData creates one
// for each item.
void TAssociation::ReadData(TReader& reader) {
  ClassName = reader.ReadString();
  Description = reader.ReadString();
  Extensions = reader.ReadString();
  IconSource = ReadSource(reader);
  IconFile = reader.ReadString();
  IconIndex = reader.ReadInteger();
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    auto action = std::make_unique<TAction>();
    action->Name = reader.ReadString();
    action->AppSource = ReadSource(reader);
    action->AppFile = reader.ReadString();
    action->Params = reader.ReadString();
    Actions.Add(std::move(action));
  }
  reader.ReadListEnd();
}

// A field added here also needs its place in ReadData and in the copying done by
// TAssociations::Assign.
void TAssociation::WriteData(TWriter& writer) const {
  writer.WriteString(ClassName);
  writer.WriteString(Description);
  writer.WriteString(Extensions);
  writer.WriteInteger(IconSource);
  writer.WriteString(IconFile);
  writer.WriteInteger(IconIndex);
  writer.WriteListBegin();
  for (std::int32_t i = 0; i < Actions.Count(); ++i) {
    const TAction& action = Actions.Get(i);
    writer.WriteString(action.Name);
    writer.WriteInteger(action.AppSource);
    writer.WriteString(action.AppFile);
    writer.WriteString(action.Params);
  }
  writer.WriteListEnd();
}

TAssociations::~TAssociations() { Clear(); }

void TAssociations::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TAssociations*>(source);
  if (source && !other) {
    TPersistent::Assign(source);
    return;
  }
  // Build the copy first so that a failure leaves this collection as it was.
  std::vector<std::unique_ptr<TAssociation>> copies;
  if (other) {
    for (std::int32_t i = 0; i < other->Count(); ++i) {
      const TAssociation& from = other->Get(i);
      auto to = std::make_unique<TAssociation>();
      to->ClassName = from.ClassName;
      to->Description = from.Description;
      to->Extensions = from.Extensions;
      to->IconSource = from.IconSource;
      to->IconFile = from.IconFile;
      to->IconIndex = from.IconIndex;
      to->Actions.AddCopiesOf(from.Actions);
      copies.push_back(std::move(to));
    }
  }
  Clear();
  for (auto& copy : copies) Add(std::move(copy));
}

void TAssociations::DefineProperties(TFiler& filer) {
  TPersistent::DefineProperties(filer);
  // The final true makes a writer store the property even when the collection is empty, as a begin
  // mark followed directly by an end mark.
  filer.DefineProperty(
      QStringLiteral("ItemsData"), [this](TReader& reader) { ReadItemsData(reader); },
      [this](TWriter& writer) { WriteItemsData(writer); }, true);
}

// Clears before reading, so an error in the stream leaves the items read up to then.
void TAssociations::ReadItemsData(TReader& reader) {
  Clear();
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    auto association = std::make_unique<TAssociation>();
    association->ReadData(reader);
    Add(std::move(association));
  }
  reader.ReadListEnd();
}

void TAssociations::WriteItemsData(TWriter& writer) const {
  writer.WriteListBegin();
  for (std::int32_t i = 0; i < Count(); ++i) Get(i).WriteData(writer);
  writer.WriteListEnd();
}

}  // namespace folion
