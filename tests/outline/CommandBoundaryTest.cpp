#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSpinBox>
#include <stdexcept>
#include <string>

#include "CommandBoundary.h"
#include "FLDocumentObjects.h"

namespace folion {
namespace {

// Installs a handler that records what reached it, for one test.
class BoundaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetCommandErrorHandler([this] {
      try {
        throw;
      } catch (const std::exception& e) {
        caught_.push_back(e.what());
      }
    });
  }
  void TearDown() override { SetCommandErrorHandler(previous_); }

  std::vector<std::string> caught_;

 private:
  TCommandErrorHandler previous_;
};

TEST_F(BoundaryTest, AThrowingSlotReachesTheHandlerAndTheSignalGoesOn) {
  QSpinBox box;
  TOwnedList<int> list;
  std::vector<int> seen;
  // A slot that reaches an owned list with a bad index, as the outline's do.
  ConnectGuarded(&box, &QSpinBox::valueChanged, &box, [&](int value) {
    seen.push_back(value);
    if (value == 3) list.Get(7);
  });
  // A later connection of the same signal still runs after the throw.
  int after = 0;
  QObject::connect(&box, &QSpinBox::valueChanged, &box, [&] { ++after; });
  box.setValue(2);
  box.setValue(3);
  box.setValue(4);
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(after, 3);
  EXPECT_EQ(caught_, std::vector<std::string>{"List index out of bounds (7)"});
}

TEST_F(BoundaryTest, ASlotMayTakeFewerArgumentsThanTheSignal) {
  QLineEdit edit;
  int calls = 0;
  ConnectGuarded(&edit, &QLineEdit::textEdited, &edit, [&] {
    ++calls;
    throw std::runtime_error("no room");
  });
  emit edit.textEdited(QStringLiteral("x"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(caught_, std::vector<std::string>{"no room"});
}

// A handler that fails itself is no way out either.
TEST_F(BoundaryTest, AFailingHandlerIsContained) {
  SetCommandErrorHandler([] { throw std::bad_alloc(); });
  bool ran = false;
  RunCommand([&] {
    ran = true;
    throw std::runtime_error("first");
  });
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace folion
