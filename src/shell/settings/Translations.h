#pragma once

#include <QLocale>

class QCoreApplication;

namespace folion {

// Loads Qt's own translations (standard buttons, file and font dialogs) for
// the locale, so they speak the user's language; the program's texts are
// fixed and stay as they are. Returns false when none are installed.
bool InstallQtTranslations(QCoreApplication& app, const QLocale& locale = QLocale());

}  // namespace folion
