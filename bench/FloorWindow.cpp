// The floor the timing scripts measure the real program against, run from
// outside just like it: a Qt window with the same kind of widgets (menus, a
// toolbar, a tree beside a plain text box, a status bar), titled and
// classed as the program's so that the scripts find it the same way, doing
// only the unavoidable part of the work being timed. Its text box is set up
// as the program's is.
//
//   folion_floor_window [--read FILE] [--text UTF8_FILE]
//
//   --read FILE        FILE's bytes read with one read into fresh memory,
//                      kept until the end (what an open must at least do)
//   --text UTF8_FILE   the text box takes the file's text at once
//                      (setPlainText), before the window is shown
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// One read of the whole file into memory that has not been touched before.
std::unique_ptr<char[]> ReadOnce(const char* path, std::size_t& size) {
  const int handle = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (handle < 0 || ::fstat(handle, &st) != 0) {
    std::perror(path);
    std::exit(2);
  }
  size = static_cast<std::size_t>(st.st_size);
  auto bytes = std::make_unique_for_overwrite<char[]>(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(handle, bytes.get() + done, size - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(handle);
  if (done != size) {
    std::fprintf(stderr, "%s: short read\n", path);
    std::exit(2);
  }
  return bytes;
}

void AddMenu(QMainWindow& window, const QString& title, const QStringList& items) {
  QMenu* menu = window.menuBar()->addMenu(title);
  for (const QString& item : items) menu->addAction(item);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc % 2 == 0) {
    std::fprintf(stderr, "usage: %s [--read FILE] [--text UTF8_FILE]\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Folion"));
  std::unique_ptr<char[]> held;
  std::size_t heldSize = 0;
  QString text;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--read") {
      held = ReadOnce(argv[i + 1], heldSize);
    } else if (option == "--text") {
      QFile file(QString::fromLocal8Bit(argv[i + 1]));
      if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot open\n", argv[i + 1]);
        return 2;
      }
      text = QString::fromUtf8(file.readAll());
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Velký - Folion"));
  AddMenu(window, QStringLiteral("&Soubor"), {QStringLiteral("&Nový"), QStringLiteral("&Otevřít")});
  AddMenu(window, QStringLiteral("Ú&pravy"), {QStringLiteral("&Zpět"), QStringLiteral("&Znovu")});
  AddMenu(window, QStringLiteral("&Zobrazit"),
          {QStringLiteral("&Panel nástrojů"), QStringLiteral("&Stavový řádek")});
  QToolBar* toolbar = window.addToolBar(QStringLiteral("Standartní"));
  toolbar->addAction(QStringLiteral("Nový"));
  toolbar->addAction(QStringLiteral("Otevřít"));
  toolbar->addAction(QStringLiteral("Uložit"));

  auto* splitter = new QSplitter(&window);
  auto* model = new QStandardItemModel(&window);
  auto* group = new QStandardItem(QStringLiteral("Skupina"));
  group->appendRow(new QStandardItem(QStringLiteral("Strana")));
  model->appendRow(group);
  auto* tree = new QTreeView(splitter);
  tree->setHeaderHidden(true);
  tree->setModel(model);
  tree->expandAll();
  auto* box = new QPlainTextEdit(splitter);
  // Set up as the program's box: its font (given in pixels, the document's
  // in points), wrapped at the width, no undo of its own, tab stops every
  // eight characters.
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(13);
  box->setFont(font);
  QFont points = font;
  points.setPointSizeF(font.pixelSize() * 72.0 / box->logicalDpiY());
  box->document()->setDefaultFont(points);
  box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->setUndoRedoEnabled(false);
  box->setTabStopDistance(8 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
  box->setPlainText(text);
  text.clear();
  splitter->setSizes({300, 700});
  window.setCentralWidget(splitter);
  window.statusBar()->addPermanentWidget(new QLabel(QStringLiteral("Strana 1"), &window));
  window.resize(1000, 700);
  window.show();
  box->setFocus();
  // The held bytes stay alive until the end, as a loaded document does.
  return QApplication::exec();
}
