#include "Translations.h"

#include <QCoreApplication>
#include <QTranslator>
#include <memory>

#include "PlatformStore.h"

namespace folion {

namespace {

// Qt's Czech catalogue calls the standard Cancel button "Zrušit"; Czech
// desktops label it "Storno", and so do this program's own dialogs. Asked
// before Qt's catalogue, this answers for that one button and defers the rest.
class TCzechButtonLabels final : public QTranslator {
 public:
  using QTranslator::QTranslator;

  // QTranslator's signature.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override {
    Q_UNUSED(disambiguation);
    Q_UNUSED(n);
    if (qstrcmp(context, "QPlatformTheme") == 0 && qstrcmp(sourceText, "Cancel") == 0)
      return QStringLiteral("Storno");
    return {};
  }
  bool isEmpty() const override { return false; }
};

}  // namespace

bool InstallQtTranslations(QCoreApplication& app, const QLocale& locale) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QtCatalogueFolder())) {
    return false;
  }
  if (!QCoreApplication::installTranslator(translator.get())) return false;
  translator.release()->setParent(&app);
  if (locale.language() == QLocale::Czech) {
    auto labels = std::make_unique<TCzechButtonLabels>();
    if (QCoreApplication::installTranslator(labels.get())) labels.release()->setParent(&app);
  }
  return true;
}

}  // namespace folion
