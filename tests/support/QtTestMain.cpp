#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display; test discovery runs without one.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
  // As the program sets it before its window exists.
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Folion"));
  return RUN_ALL_TESTS();
}
