#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

#include "Translations.h"

namespace folion {
namespace {

QString Plain(QString text) { return text.remove(u'&'); }

TEST(TranslationsTest, QtSpeaksTheUsersLanguageAndOurTextsStay) {
  QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
  ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance()));

  QMessageBox box(QMessageBox::Question, QStringLiteral("Folion"),
                  QStringLiteral("Uložit změny v souboru \"a\"?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  const std::pair<QMessageBox::StandardButton, const char*> buttons[] = {
      {QMessageBox::Yes, "Ano"}, {QMessageBox::No, "Ne"}, {QMessageBox::Cancel, "Storno"}};
  for (const auto& [button, text] : buttons) {
    ASSERT_NE(box.button(button), nullptr);
    EXPECT_EQ(Plain(box.button(button)->text()).toStdString(), text);
  }
  EXPECT_EQ(box.windowTitle(), QStringLiteral("Folion"));

  // The rest of Qt's Czech texts still come from its own catalogue.
  EXPECT_EQ(Plain(QCoreApplication::translate("QPlatformTheme", "Save")).toStdString(), "Uložit");
}

TEST(TranslationsTest, NothingToLoadForALanguageWithoutTranslations) {
  EXPECT_FALSE(InstallQtTranslations(*QCoreApplication::instance(),
                                     QLocale(QLocale::English, QLocale::UnitedStates)));
}

}  // namespace
}  // namespace folion
