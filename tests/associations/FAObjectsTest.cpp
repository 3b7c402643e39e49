/*
 * Tests the collection of associations apart from any dialog: its binary stream form, deep
 * copying, index checks and the configuration stream of the component that holds it. Helpers build
 * records, compare two collections field by field and turn one into bytes; the stream tests read
 * such bytes back or compose others with TWriter to pin the format. FillVaried supplies the five
 * records shared by the round-trip, copy, error and configuration tests, so a change to their
 * number or order breaks the literal indexes and counts there.
 */
#include <gtest/gtest.h>

#include <QtEndian>

#include "FAObjects.h"
#include "FLDocumentObjects.h"
#include "FileAssociations.h"
#include "MemoryRegistry.h"

namespace folion {
namespace {

// Takes all four fields, so a test spells out the whole record and relies on no default of
// TAction.
std::unique_ptr<TAction> Action(const QString& name, TAppSource source, const QString& file,
                                const QString& params) {
  auto action = std::make_unique<TAction>();
  action->Name = name;
  action->AppSource = source;
  action->AppFile = file;
  action->Params = params;
  return action;
}

// The record starts without actions. Tests add them through Get(i).Actions once the collection
// owns the record.
std::unique_ptr<TAssociation> Association(const QString& cls, const QString& description,
                                          const QString& extensions, TAppSource iconSource,
                                          const QString& iconFile, std::int32_t iconIndex) {
  auto a = std::make_unique<TAssociation>();
  a->ClassName = cls;
  a->Description = description;
  a->Extensions = extensions;
  a->IconSource = iconSource;
  a->IconFile = iconFile;
  a->IconIndex = iconIndex;
  return a;
}

void ExpectEqual(const TAssociations& expected, const TAssociations& actual) {
  // Asserted rather than expected, because Get throws on an index past the end. ASSERT leaves only
  // this helper, so the calling test carries on after a mismatch.
  ASSERT_EQ(expected.Count(), actual.Count());
  for (std::int32_t i = 0; i < expected.Count(); ++i) {
    const TAssociation& e = expected.Get(i);
    const TAssociation& a = actual.Get(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(e.ClassName, a.ClassName);
    EXPECT_EQ(e.Description, a.Description);
    EXPECT_EQ(e.Extensions, a.Extensions);
    EXPECT_EQ(e.IconSource, a.IconSource);
    EXPECT_EQ(e.IconFile, a.IconFile);
    EXPECT_EQ(e.IconIndex, a.IconIndex);
    // A different number of actions ends the whole comparison, so later records are not looked at.
    ASSERT_EQ(e.Actions.Count(), a.Actions.Count());
    for (std::int32_t j = 0; j < e.Actions.Count(); ++j) {
      EXPECT_EQ(e.Actions.Get(j).Name, a.Actions.Get(j).Name);
      EXPECT_EQ(e.Actions.Get(j).AppSource, a.Actions.Get(j).AppSource);
      EXPECT_EQ(e.Actions.Get(j).AppFile, a.Actions.Get(j).AppFile);
      EXPECT_EQ(e.Actions.Get(j).Params, a.Actions.Get(j).Params);
    }
  }
}

// WriteItemsData gives the bare list without a property name, which is the form ReadItemsData
// takes.
QByteArray Written(const TAssociations& associations) {
  TWriter writer;
  associations.WriteItemsData(writer);
  return writer.Data();
}

// A collection with the awkward values: empty strings, no actions, negative
// and large indexes, several actions, non-ASCII text.
void FillVaried(TAssociations& list) {
  // The positions matter to the tests: record 0 has one action, record 1 has none and record 2 has
  // two.
  list.Add(Association("Folion.Document", "dokument Folion", "FLD", asCurrentApp, "", 1));
  list.Get(0).Actions.Add(Action("open", asCurrentApp, "", "\"%1\""));
  list.Add(Association("", "", "", asOtherApp, "", 0));
  list.Add(Association("Txt.File", "Textový soubor – ěščřžýáíé", "txt doc  rtf ", asOtherApp,
                       "/usr/share/icons/a b.ico", -7));
  list.Get(2).Actions.Add(Action("open", asOtherApp, "/opt/ed itor", "-n \"%1\""));
  list.Get(2).Actions.Add(Action("print", asCurrentApp, "", ""));
  // The two extremes show that an icon index keeps its sign and all 32 bits through the stream.
  list.Add(Association("Max", "x", "X", asCurrentApp, "", INT32_MAX));
  list.Add(Association("Min", "y", "Y", asCurrentApp, "", INT32_MIN));
}

TEST(AssociationsStream, RoundTripsEveryField) {
  struct Case {
    const char* name;
    void (*fill)(TAssociations&);
  } cases[] = {
      {"empty collection", [](TAssociations&) {}},
      {"varied records", FillVaried},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAssociations source;
    c.fill(source);
    TReader reader(Written(source));
    TAssociations read;
    // Reading must replace this record, not add to it. In the empty case it is also what tells a
    // read that empties the list from one that does nothing.
    read.Add(Association("Stale", "replaced by reading", "OLD", asCurrentApp, "", 0));
    read.ReadItemsData(reader);
    ExpectEqual(source, read);
    // The closing list end has to be consumed too, or the next read from the same stream would
    // begin with it.
    EXPECT_TRUE(reader.AtEnd());
  }
}

// Pins the bytes of an empty collection: a list begin directly followed by a list end, with no
// count in front.
TEST(AssociationsStream, EmptyCollectionIsAnEmptyList) {
  TAssociations empty;
  TWriter writer;
  writer.WriteListBegin();
  writer.WriteListEnd();
  EXPECT_EQ(Written(empty), writer.Data());
}

// An empty collection still writes its name and an empty list, so a reader can tell "no
// associations" from "property absent".
TEST(AssociationsStream, PropertyIsAlwaysWritten) {
  TAssociations empty;
  TWriter writer;
  empty.DefineProperties(writer);
  TReader reader(writer.Data());
  EXPECT_EQ(reader.ReadPropName(), "ItemsData");
  reader.ReadListBegin();
  reader.ReadListEnd();
  EXPECT_TRUE(reader.AtEnd());
}

// Composes a record by hand in the order the format fixes: class name, description, extensions,
// icon source, icon file, icon index, then a nested list of actions. The nested list is present
// even with no actions; the first list end closes it and the second closes the collection.
TEST(AssociationsStream, AssociationWithoutActionsReadsBackEmpty) {
  TWriter writer;
  writer.WriteListBegin();
  for (const char* text : {"C", "D", "E"}) writer.WriteString(text);
  writer.WriteInteger(1);
  writer.WriteString("icon.ico");
  writer.WriteInteger(3);
  writer.WriteListBegin();
  writer.WriteListEnd();
  writer.WriteListEnd();
  TReader reader(writer.Data());
  TAssociations read;
  read.ReadItemsData(reader);
  ASSERT_EQ(read.Count(), 1);
  EXPECT_EQ(read.Get(0).Actions.Count(), 0);
  EXPECT_EQ(read.Get(0).IconSource, asOtherApp);
  EXPECT_EQ(read.Get(0).IconIndex, 3);
}

// A source is stored as a full integer but kept in one byte, so the value wraps modulo 256: 300
// becomes 300 - 256 = 44, and -1 becomes 255. Values other than the two named sources are kept,
// not rejected.
TEST(AssociationsStream, SourcesKeepTheirLowByte) {
  struct Case {
    std::int32_t stored;
    std::uint8_t kept;
  } cases[] = {{0, 0}, {1, 1}, {255, 255}, {256, 0}, {257, 1}, {300, 44}, {-1, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TWriter writer;
    writer.WriteListBegin();
    for (const char* text : {"C", "D", "E"}) writer.WriteString(text);
    writer.WriteInteger(c.stored);
    writer.WriteString("");
    writer.WriteInteger(c.stored);  // the index keeps all 32 bits
    writer.WriteListBegin();
    writer.WriteString("open");
    writer.WriteInteger(c.stored);
    writer.WriteString("");
    writer.WriteString("");
    writer.WriteListEnd();
    writer.WriteListEnd();
    TReader reader(writer.Data());
    TAssociations read;
    read.ReadItemsData(reader);
    EXPECT_EQ(read.Get(0).IconSource, c.kept);
    EXPECT_EQ(read.Get(0).Actions.Get(0).AppSource, c.kept);
    EXPECT_EQ(read.Get(0).IconIndex, c.stored);
    // Written back as a value from 0 to 255.
    TReader again(Written(read));
    // Steps over the list begin, class name, description and extensions to reach the icon source.
    // A stored -1 comes back as 255 here, so rewriting a stream can change the number in it.
    again.ReadListBegin();
    for (int i = 0; i < 3; ++i) again.ReadString();
    EXPECT_EQ(again.ReadInteger(), c.kept);
  }
}

// Each case breaks the format in one way, and reading must end in EFilerError. What the collection
// holds after such a failure is not pinned.
TEST(AssociationsStream, MalformedStreamsFail) {
  TAssociations good;
  FillVaried(good);
  const QByteArray data = Written(good);
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"nothing", QByteArray()},
      {"no list begin", data.mid(1)},
      {"cut in the middle", data.left(data.size() / 2)},
      {"no list end", data.left(data.size() - 1)},
      {"integer where a string belongs",
       [] {
         // A record begins with its class name, so an integer has the wrong type there.
         TWriter w;
         w.WriteListBegin();
         w.WriteInteger(5);
         w.WriteListEnd();
         return w.Data();
       }()},
      {"string where an integer belongs",
       [] {
         TWriter w;
         w.WriteListBegin();
         // C, D and E fill the three leading strings; F then stands where the icon source, an
         // integer, is due.
         for (const char* text : {"C", "D", "E", "F"}) w.WriteString(text);
         w.WriteListEnd();
         return w.Data();
       }()},
      {"string longer than the stream", QByteArray::fromHex("01 14 ff 00 00 00 41")},
      {"negative string length", QByteArray::fromHex("01 14 ff ff ff ff")},
      {"unknown tag", QByteArray::fromHex("01 99")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TReader reader(c.bytes);
    TAssociations read;
    EXPECT_THROW(read.ReadItemsData(reader), EFilerError);
  }
}

TEST(Associations, AssignCopiesDeeply) {
  TAssociations source;
  FillVaried(source);
  TAssociations copy;
  // Assign must drop this record; keeping it would shift the copied ones and change the count.
  copy.Add(Association("Old", "", "", asCurrentApp, "", 0));
  copy.Assign(&source);
  ExpectEqual(source, copy);

  // Changes the source at each level, record, action and action list, before clearing it. A copy
  // that shared objects with it would show the changes below.
  source.Get(0).ClassName = "Changed";
  source.Get(0).Actions.Get(0).Params = "changed";
  source.Get(2).Actions.Clear();
  source.Clear();
  EXPECT_EQ(copy.Get(0).ClassName, "Folion.Document");
  EXPECT_EQ(copy.Get(0).Actions.Get(0).Params, "\"%1\"");
  EXPECT_EQ(copy.Get(2).Actions.Count(), 2);
}

// Null is an accepted argument and means "no records"; it does not throw.
TEST(Associations, AssignFromNothingEmpties) {
  TAssociations list;
  FillVaried(list);
  list.Assign(nullptr);
  EXPECT_EQ(list.Count(), 0);
}

// TOther has the same base class, so the call compiles and the mismatch can only be found at run
// time. The count of 5 at the end shows that the check comes before the old content is dropped.
TEST(Associations, AssignFromAnotherKindFailsAndKeepsTheContent) {
  class TOther final : public TPersistent {
   public:
    QString ClassName() const override { return "TOther"; }
  } other;
  TAssociations list;
  FillVaried(list);
  try {
    list.Assign(&other);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TOther to a TAssociations");
  }
  EXPECT_EQ(list.Count(), 5);
}

// With five records, Get accepts 0 to 4, while Insert also accepts the count itself, which
// appends. So -1, 5 and 6 are the nearest values outside, and the message carries the index as
// given.
TEST(Associations, BadIndexesAreListErrors) {
  TAssociations list;
  FillVaried(list);
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"get -1", [&] { list.Get(-1); }, "List index out of bounds (-1)"},
      {"get count", [&] { list.Get(5); }, "List index out of bounds (5)"},
      {"insert beyond count", [&] { list.Insert(6, std::make_unique<TAssociation>()); },
       "List index out of bounds (6)"},
      {"action get on empty", [&] { list.Get(1).Actions.Get(0); }, "List index out of bounds (0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      // Lets the remaining cases run, where FAIL would end the test.
      ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(list.Count(), 5);
}

// The list grows from "b" to "a b", then "a b c", where index 2 equals the count and appends, and
// last "a ab b c", where index 1 pushes two items back.
TEST(Associations, InsertKeepsOrder) {
  TActions actions;
  actions.Add(Action("b", asCurrentApp, "", ""));
  actions.Insert(0, Action("a", asCurrentApp, "", ""));
  actions.Insert(2, Action("c", asCurrentApp, "", ""));
  actions.Insert(1, Action("ab", asCurrentApp, "", ""));
  ASSERT_EQ(actions.Count(), 4);
  const char* expected[] = {"a", "ab", "b", "c"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(actions.Get(i).Name, expected[i]);
}

TEST(ComponentConfiguration, ShippedValueIsTheProgramsDocumentType) {
  TFileAssociations component(nullptr, std::make_unique<TMemoryRegistry>(), "/p");
  // The check is off in a new component, so the true below can only come from the configuration.
  EXPECT_FALSE(component.CheckOnAppStart);
  component.ReadConfiguration(TFileAssociations::ShippedConfiguration());
  EXPECT_TRUE(component.CheckOnAppStart);
  ASSERT_EQ(component.associations.Count(), 1);
  const TAssociation& a = component.associations.Get(0);
  EXPECT_EQ(a.ClassName, "Folion.Document");
  EXPECT_EQ(a.Description, "dokument Folion");
  EXPECT_EQ(a.Extensions, "FLD");
  EXPECT_EQ(a.IconSource, asCurrentApp);
  EXPECT_EQ(a.IconFile, "");
  EXPECT_EQ(a.IconIndex, 1);
  ASSERT_EQ(a.Actions.Count(), 1);
  EXPECT_EQ(a.Actions.Get(0).Name, "open");
  EXPECT_EQ(a.Actions.Get(0).AppSource, asCurrentApp);
  EXPECT_EQ(a.Actions.Get(0).AppFile, "");
  EXPECT_EQ(a.Actions.Get(0).Params, "\"%1\"");
}

TEST(ComponentConfiguration, RoundTripsAndNamesThePropertyPath) {
  TFileAssociations source(nullptr, std::make_unique<TMemoryRegistry>(), "/p");
  FillVaried(source.associations);
  source.CheckOnAppStart = false;
  const QByteArray data = source.WriteConfiguration();

  TReader reader(data);
  // The configuration is one list of properties. A property of a member object is named by a path,
  // the member and the property joined with a dot.
  reader.ReadListBegin();
  EXPECT_EQ(reader.ReadPropName(), "associations.ItemsData");

  TFileAssociations read(nullptr, std::make_unique<TMemoryRegistry>(), "/p");
  // Set to the opposite of the source, so the false at the end proves that the value is written
  // and read, not left out as a default.
  read.CheckOnAppStart = true;
  read.ReadConfiguration(data);
  ExpectEqual(source.associations, read.associations);
  EXPECT_FALSE(read.CheckOnAppStart);
}

// An unknown property is an error, not something to skip, so adding a property to the stream means
// teaching the reader its name first.
TEST(ComponentConfiguration, UnknownPropertyFails) {
  TWriter writer;
  writer.WriteListBegin();
  writer.WritePropName("associations.Other");
  writer.WriteInteger(1);
  writer.WriteListEnd();
  TFileAssociations component(nullptr, std::make_unique<TMemoryRegistry>(), "/p");
  EXPECT_THROW(component.ReadConfiguration(writer.Data()), EFilerError);
}

}  // namespace
}  // namespace folion
