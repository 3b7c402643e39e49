/*
 * Stores values as a tag byte followed by little-endian data and reads them back in the same
 * order. The reader checks each tag before taking the bytes behind it, so a wrong type or a short
 * stream raises EFilerError. For properties, ReadPropName sets the current name, and the
 * DefineProperty call that declares this name consumes the value.
 */
#include "Filer.h"

#include <QtEndian>

namespace folion {

namespace {

// The tags that open each typed value.
constexpr std::uint8_t vaNull = 0x00;  // end of a list
constexpr std::uint8_t vaList = 0x01;
constexpr std::uint8_t vaInt32 = 0x04;
constexpr std::uint8_t vaUtf8String = 0x14;

void AppendInt32(QByteArray& data, std::int32_t value) {
  char bytes[4];
  qToLittleEndian<std::int32_t>(value, bytes);
  data.append(bytes, 4);
}

[[noreturn]] void InvalidValue() { throw EFilerError("Invalid property value"); }
[[noreturn]] void ReadPastEnd() { throw EFilerError("Stream read error"); }

}  // namespace

void TWriter::WriteListBegin() { data_.append(static_cast<char>(vaList)); }

void TWriter::WriteListEnd() { data_.append(static_cast<char>(vaNull)); }

void TWriter::WriteInteger(std::int32_t value) {
  data_.append(static_cast<char>(vaInt32));
  AppendInt32(data_, value);
}

void TWriter::WriteString(const QString& value) {
  const QByteArray utf8 = value.toUtf8();
  data_.append(static_cast<char>(vaUtf8String));
  // The length counts UTF-8 bytes, not characters: "é" is stored as 14 02 00 00 00 C3 A9.
  AppendInt32(data_, static_cast<std::int32_t>(utf8.size()));
  data_.append(utf8);
}

void TWriter::WritePropName(const QString& name) { WriteString(name); }

void TWriter::DefineProperty(const QString& name, const std::function<void(TReader&)>& /*readData*/,
                             const std::function<void(TWriter&)>& writeData, bool hasData) {
  if (!hasData) return;
  WritePropName(name);
  writeData(*this);
}

TReader::TReader(QByteArray data) : data_(std::move(data)) {}

std::uint8_t TReader::NextTag() const {
  if (pos_ >= data_.size()) ReadPastEnd();
  return static_cast<std::uint8_t>(data_[pos_]);
}

void TReader::Expect(std::uint8_t tag) {
  if (NextTag() != tag) InvalidValue();
  ++pos_;
}

QByteArray TReader::Take(qsizetype count) {
  // Also catches a negative length from the stream. Comparing with the bytes left avoids adding an
  // unchecked count to pos_.
  if (count < 0 || count > data_.size() - pos_) ReadPastEnd();
  QByteArray bytes = data_.mid(pos_, count);
  pos_ += count;
  return bytes;
}

void TReader::ReadListBegin() { Expect(vaList); }

void TReader::ReadListEnd() { Expect(vaNull); }

// Throws at the end of the data, so a loop over a list without its end mark stops with an error
// instead of running on.
bool TReader::EndOfList() const { return NextTag() == vaNull; }

std::int32_t TReader::ReadInteger() {
  Expect(vaInt32);
  const QByteArray bytes = Take(4);
  return qFromLittleEndian<std::int32_t>(bytes.constData());
}

QString TReader::ReadString() {
  Expect(vaUtf8String);
  const QByteArray length = Take(4);
  return QString::fromUtf8(Take(qFromLittleEndian<std::int32_t>(length.constData())));
}

QString TReader::ReadPropName() {
  propName_ = ReadString();
  // Opens the new property for DefineProperty; without the reset, the flag from the previous one
  // would block it.
  handled_ = false;
  return propName_;
}

void TReader::DefineProperty(const QString& name, const std::function<void(TReader&)>& readData,
                             const std::function<void(TWriter&)>& /*writeData*/, bool /*hasData*/) {
  // Only the first matching declaration reads the value; a second would take bytes of the next
  // property.
  if (handled_ || name != propName_) return;
  handled_ = true;
  readData(*this);
}

}  // namespace folion
