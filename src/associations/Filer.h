#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace folion {

// A failure of the property filer: a value of the wrong type, a missing list
// mark, a stream that ends too early.
class EFilerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TReader;
class TWriter;

// Common base of the reader and the writer, so that an object can declare
// the properties it stores in one place for both directions.
class TFiler {
 public:
  virtual ~TFiler() = default;
  // Declares a property stored by the object's own code. A writer calls
  // writeData when hasData is true; a reader calls readData when the stream
  // is at that property.
  virtual void DefineProperty(const QString& name, const std::function<void(TReader&)>& readData,
                              const std::function<void(TWriter&)>& writeData, bool hasData) = 0;
};

// Typed values in a byte stream: strings, 32-bit integers and lists with a
// begin and an end mark. A stored property is its name (a string) followed by
// its value; a property list ends with the list end mark.
class TWriter final : public TFiler {
 public:
  void WriteListBegin();
  void WriteListEnd();
  void WriteInteger(std::int32_t value);
  void WriteString(const QString& value);
  // A property name; its value follows.
  void WritePropName(const QString& name);

  void DefineProperty(const QString& name, const std::function<void(TReader&)>& readData,
                      const std::function<void(TWriter&)>& writeData, bool hasData) override;

  const QByteArray& Data() const noexcept { return data_; }

 private:
  QByteArray data_;
};

class TReader final : public TFiler {
 public:
  explicit TReader(QByteArray data);

  void ReadListBegin();
  void ReadListEnd();
  // True when the next value is a list end mark; reads nothing.
  bool EndOfList() const;
  std::int32_t ReadInteger();
  QString ReadString();
  // Reads a property name and makes it the current property.
  QString ReadPropName();
  bool AtEnd() const noexcept { return pos_ >= data_.size(); }

  // Reads the value when the current property is the declared one.
  void DefineProperty(const QString& name, const std::function<void(TReader&)>& readData,
                      const std::function<void(TWriter&)>& writeData, bool hasData) override;
  // True once a DefineProperty call has consumed the current property.
  bool PropertyHandled() const noexcept { return handled_; }

 private:
  std::uint8_t NextTag() const;
  void Expect(std::uint8_t tag);
  QByteArray Take(qsizetype count);

  QByteArray data_;
  qsizetype pos_ = 0;
  QString propName_;
  bool handled_ = false;
};

}  // namespace folion
