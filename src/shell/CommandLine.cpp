#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <cstdio>

#include "AboutConfig.h"

namespace folion {

namespace {

const char kHelp[] =
    "Použití: folion [PŘEPÍNAČE] [SOUBOR]\n"
    "\n"
    "Editor poznámek s osnovou skupin a stran. Otevře SOUBOR (dokument .fld nebo\n"
    "starší seznam stran .tsd), bez něj začne novým dokumentem. Z více souborů\n"
    "otevře jen první.\n"
    "\n"
    "Přepínače:\n"
    "  -h, --help     vypíše tuto nápovědu a skončí\n"
    "  -v, --version  vypíše verzi programu a skončí\n"
    "  --             další argumenty jsou jména souborů, i když začínají \"-\"\n"
    "\n"
    "Přepínače knihovny Qt (například -platform nebo -style) program předá dál.\n"
    "\n"
    "Návratový kód: 0 úspěch, 2 chybné použití.\n";

// Qt's options for every window program, with whether they take a value.
// QApplication takes them out of argv itself.
struct TQtOption {
  const char* Name;
  bool HasValue;
};
constexpr TQtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"reverse", false},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"widgetcount", false},
    {"display", true},
    {"geometry", true},
    {"qmljsdebugger", true},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
    {"fn", true},
    {"font", true},
    {"bg", true},
    {"background", true},
    {"fg", true},
    {"foreground", true},
    {"btn", true},
    {"button", true},
    {"name", true},
    {"title", true},
    {"visual", true},
    {"ncols", true},
    {"cmap", false},
    {"im", true},
    {"inputstyle", true},
    {"testability", false},
};

QString VersionText() {
  return QStringLiteral("Folion %1\n%2\n")
      .arg(QString::fromUtf8(kAboutVersion), QString::fromUtf8(kAboutCopyright));
}

QString UsageError(const QString& what) {
  return QStringLiteral("%1\nNápovědu vypíše \"folion --help\".\n").arg(what);
}

// An option as the user typed it, with its dashes and without a value.
QString AsTyped(const QStringList& arguments, const QString& name) {
  for (const QString& argument : arguments.mid(1)) {
    if (argument == u"--") break;
    QString typed = argument.section(u'=', 0, 0);
    if (typed == QLatin1Char('-') + name || typed == QLatin1String("--") + name) return typed;
  }
  return QLatin1String("--") + name;
}

// The last option on the line, the one that ran out of values.
QString MissingValue(const QStringList& arguments) {
  for (auto it = arguments.crbegin(); it != arguments.crend(); ++it)
    if (it->startsWith(u'-')) return *it;
  return {};
}

}  // namespace

TCommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
  parser.addOption(help);
  parser.addOption(version);
  for (const TQtOption& qt : kQtOptions) {
    QCommandLineOption option(QString::fromLatin1(qt.Name));
    if (qt.HasValue) option.setValueName(QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  TCommandLine line;
  if (!parser.parse(arguments)) {
    line.Action = TCommandLine::caError;
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
      line.Text = UsageError(
          QStringLiteral("Neznámý přepínač \"%1\".").arg(AsTyped(arguments, unknown.front())));
    } else {
      // The one other failure: a Qt option without its value.
      line.Text = UsageError(
          QStringLiteral("Přepínači \"%1\" chybí hodnota.").arg(MissingValue(arguments)));
    }
    return line;
  }
  if (parser.isSet(help)) {
    line.Action = TCommandLine::caHelp;
    line.Text = QString::fromUtf8(kHelp);
  } else if (parser.isSet(version)) {
    line.Action = TCommandLine::caVersion;
    line.Text = VersionText();
  }
  line.Files = parser.positionalArguments();
  return line;
}

int AnswerCommandLine(const TCommandLine& line) {
  const QByteArray text = line.Text.toUtf8();
  std::FILE* stream = line.Action == TCommandLine::caError ? stderr : stdout;
  const bool written = std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()),
                                   stream) == static_cast<std::size_t>(text.size()) &&
                       std::fflush(stream) == 0;
  if (line.Action == TCommandLine::caError) return ceUsage;
  return written ? ceSuccess : ceFailure;
}

}  // namespace folion
