// A plain Qt text box and nothing of Folion's, built with the same Qt: the
// Windows end-to-end test types into it what it types into Folion's, to tell
// a fault of Folion's key handling from one below it.
//   bare-text-edit.exe OUT    Ctrl+S writes the text to OUT in UTF-8
#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QShortcut>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QPlainTextEdit edit;
  edit.setWindowTitle(QStringLiteral("bare-text-edit"));
  const QString out = QApplication::arguments().value(1);
  const QShortcut save(QKeySequence(QStringLiteral("Ctrl+S")), &edit, [&edit, &out] {
    QFile file(out);
    if (file.open(QIODevice::WriteOnly)) file.write(edit.toPlainText().toUtf8());
  });
  edit.resize(400, 300);
  edit.show();
  return QApplication::exec();
}
