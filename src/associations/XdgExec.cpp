/*
 * Converts command lines between the Windows-style notation and the desktop entry Exec notation.
 * Each direction splits its input into plain arguments with its own splitter, translates the file
 * placeholder and percent signs, and quotes again by the target's rules. Thus "P" "%1" becomes P
 * %f, and that turns back into "P" "%1".
 */
#include "XdgExec.h"

namespace folion {

namespace {

// Arguments that the Desktop Entry rules require to be quoted.
bool NeedsQuotes(const QString& arg) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  // Without quotes an empty argument would vanish when the line is split.
  if (arg.isEmpty()) return true;
  for (const QChar c : arg) {
    if (reserved.contains(c)) return true;
  }
  return false;
}

QString QuoteExecArg(const QString& arg) {
  if (!NeedsQuotes(arg)) return arg;
  QString quoted = QStringLiteral("\"");
  for (const QChar c : arg) {
    // Inside quotes only these four characters take a backslash: a$b c becomes "a\$b c".
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
        c == QLatin1Char('\\')) {
      quoted += QLatin1Char('\\');
    }
    quoted += c;
  }
  return quoted + QLatin1Char('"');
}

// A Windows-style command line: blank-separated words, double quotes group.
QStringList SplitCommand(const QString& command) {
  QStringList words;
  QString word;
  // This is tracked apart from the text, so that "" counts as an empty word while repeated blanks
  // add none.
  bool inWord = false;
  bool quoted = false;
  for (const QChar c : command) {
    if (c == QLatin1Char('"')) {
      // A quote inside a word does not end it: "C:\My Dir"\a is one word. A backslash is an
      // ordinary character here, unlike in SplitExec.
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
      if (inWord) words.append(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.append(word);
  return words;
}

bool IsFileCode(const QString& arg) {
  return arg == QLatin1String("%f") || arg == QLatin1String("%F") || arg == QLatin1String("%u") ||
         arg == QLatin1String("%U");
}

bool IsDroppedCode(const QString& arg) {
  // These codes have no counterpart in a Windows-style command line.
  static const QStringList codes = {
      QStringLiteral("%i"), QStringLiteral("%c"), QStringLiteral("%k"),
      QStringLiteral("%d"), QStringLiteral("%D"), QStringLiteral("%n"),
      QStringLiteral("%N"), QStringLiteral("%v"), QStringLiteral("%m")};
  return codes.contains(arg);
}

}  // namespace

QStringList SplitExec(const QString& exec) {
  QStringList args;
  QString arg;
  bool inArg = false;
  bool quoted = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec.at(i);
    if (quoted) {
      // A backslash escapes only inside quotes, and the next character is taken as it is, so \"
      // does not close the argument.
      if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
        arg += exec.at(++i);
      } else if (c == QLatin1Char('"')) {
        quoted = false;
      } else {
        arg += c;
      }
    } else if (c == QLatin1Char('"')) {
      quoted = true;
      inArg = true;
    } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
      if (inArg) args.append(arg);
      arg.clear();
      inArg = false;
    } else {
      arg += c;
      inArg = true;
    }
  }
  // An unclosed quote makes the whole value malformed. CommandFromExec then returns an empty text.
  if (quoted) return {};
  if (inArg) args.append(arg);
  return args;
}

QString ExecFromCommand(const QString& command) {
  QStringList exec;
  const QStringList words = SplitCommand(command);
  for (qsizetype i = 0; i < words.size(); ++i) {
    QString word = words[i];
    // The first word is the program and never a placeholder. Only a whole word counts as one.
    const bool isFile = i > 0 && (word == QLatin1String("%1") ||
                                  word.compare(QLatin1String("%l"), Qt::CaseInsensitive) == 0);
    if (isFile) {
      exec.append(QStringLiteral("%f"));
      continue;
    }
    // Any other percent sign is literal and must be doubled: 50% becomes 50%%.
    exec.append(QuoteExecArg(word.replace(QLatin1Char('%'), QStringLiteral("%%"))));
  }
  return exec.join(QLatin1Char(' '));
}

QString CommandFromExec(const QString& exec) {
  QStringList command;
  const QStringList args = SplitExec(exec);
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (i > 0 && IsFileCode(arg)) {
      command.append(QStringLiteral("\"%1\""));
      continue;
    }
    if (i > 0 && IsDroppedCode(arg)) continue;
    const QString plain = QString(arg).replace(QStringLiteral("%%"), QStringLiteral("%"));
    // The program is quoted even without blanks; ForeignCommand relies on that when it cuts the
    // program off.
    const bool quote = i == 0 || plain.isEmpty() || plain.contains(QLatin1Char(' ')) ||
                       plain.contains(QLatin1Char('\t'));
    command.append(quote ? QLatin1Char('"') + plain + QLatin1Char('"') : plain);
  }
  return command.join(QLatin1Char(' '));
}

}  // namespace folion
