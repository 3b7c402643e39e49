// The command line of folion-tool: its usage text, its parsing and the dispatch to the commands.
#include "ToolCommands.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Console.h"
#include "ExchangeFiles.h"
#include "ToolSupport.h"

namespace folion {

using namespace tool;

namespace {

constexpr std::string_view kUsage =
    "Použití: folion-tool PŘÍKAZ ARGUMENTY...\n"
    "\n"
    "Příkazy:\n"
    "  new VÝSTUP            uloží nový dokument (\"Skupina 1\" se stranou \"Strana 1\")\n"
    "  convert VSTUP VÝSTUP  načte dokument a uloží ho pod jiným jménem\n"
    "  dump VSTUP            vypíše dokument jako JSON na standardní výstup\n"
    "  import JSON VÝSTUP    sestaví dokument z JSON a uloží ho (JSON \"-\": standardní vstup);\n"
    "                        znaky, které dokument nemůže obsahovat, uloží jako \"?\"\n"
    "                        a vypíše, ve kterém poli byly; soubor s příponou\n"
    "                        .txt, .md, .opml, .ctd (CherryTree) nebo .trln\n"
    "                        (TreeLine) se načte v tom formátu; hlubší stromy se sloučí do\n"
    "                        stran se jménem s cestou (hlásí se na standardní chybový výstup)\n"
    "  export VSTUP VÝSTUP   uloží dokument jako text, Markdown, HTML, OPML nebo PDF; formát\n"
    "                        podle přípony výstupu, nebo --format; --group N jen N-tou skupinu\n"
    "                        se stranami, s --page M jen její M-tou stranu (od 1)\n"
    "  versions SOUBOR       vypíše uchované předchozí verze dokumentu (pořadí, datum a čas,\n"
    "                        velikost v bajtech, jméno), nejnovější první; žádné verze:\n"
    "                        návratový kód 1\n"
    "  restore SOUBOR VERZE VÝSTUP\n"
    "                        zkopíruje verzi (jméno nebo pořadí z výpisu) do souboru VÝSTUP\n"
    "  find VSTUP VZOR       vypíše každý výskyt vzoru ve jménech a textech jako\n"
    "                        skupina/strana:řádek:text (řádek 0 je jméno; text skupiny\n"
    "                        samotné jen skupina:řádek:text); bez ohledu na velikost\n"
    "                        písmen a diakritiku, pokud je nezapnou --case a --diacritics;\n"
    "                        návratový kód 0 nalezeno, 1 nenalezeno, 2 chyba\n"
    "  merge ZÁKLAD NAŠE JEJICH [-o VÝSTUP]\n"
    "                        sloučí dvě verze dokumentu vzniklé ze společné verze\n"
    "                        ZÁKLAD a výsledek uloží do VÝSTUP, bez -o do NAŠE (tak\n"
    "                        ho volá git jako ovladač slučování); prázdný ZÁKLAD:\n"
    "                        žádná společná verze; konflikty jsou v textech mezi\n"
    "                        řádky \"<<<<<<< KONFLIKT\" a \">>>>>>> konec konfliktu\";\n"
    "                        návratový kód 0 bez konfliktů, 1 s konflikty, 2 chyba\n"
    "  diff A B              vypíše rozdíl dvou dokumentů po skupinách, stranách\n"
    "                        a řádcích; návratový kód 0 shodné, 1 rozdílné, 2 chyba;\n"
    "                        se sedmi argumenty, jak volá git externí diff\n"
    "                        (CESTA STARÝ HASH MÓD NOVÝ HASH MÓD), porovná STARÝ\n"
    "                        a NOVÝ a vrátí 0\n"
    "\n"
    "Formát souboru určuje jeho přípona: \".tsd\" je starší seznam stran, cokoli jiného\n"
    "nativní dokument.\n"
    "\n"
    "Přepínače:\n"
    "  -h, --help            vypíše tuto nápovědu; za příkazem nápovědu příkazu\n"
    "  -v, --version         vypíše verzi programu\n"
    "  --format F            export: txt, md, html, opml nebo pdf\n"
    "  --group N, --page M   export: jen skupina N (se stranami), případně jen její strana M\n"
    "  --case                find: rozlišuje velikost písmen\n"
    "  --diacritics          find: rozlišuje diakritiku\n"
    "  -o VÝSTUP             merge: kam uložit výsledek\n"
    "  --strict              import: znaky, které dokument nemůže obsahovat, jsou chybou\n"
    "                        (nic se neuloží)\n"
    "  --                    další argumenty jsou jména souborů\n"
    "\n"
    "Návratový kód: 0 úspěch, 1 chyba, 2 chybné použití.\n";

// argumentCount is exact, and RunTool checks it before the call; that is why the commands index
// args without a test. A command that returns normally counts as a success.
struct TCommand {
  std::string_view name;
  std::size_t argumentCount;
  void (*run)(const std::vector<std::string>&);
};

constexpr TCommand kCommands[] = {
    {"new", 1, CommandNew},           {"convert", 2, CommandConvert}, {"dump", 1, CommandDump},
    {"versions", 1, CommandVersions}, {"restore", 3, CommandRestore},
};

struct TCommandLine {
  bool help = false;
  std::optional<TExportFormat> format;
  std::int32_t group = 0;  // 1-based; 0 for none
  std::int32_t page = 0;
  bool exportOption = false;
  bool version = false;
  TSearchOptions search;
  bool searchOption = false;
  std::optional<std::string> output;
  bool strict = false;
  std::vector<std::string> words;
};

// The value as a number above 0; null when it is none.
std::optional<std::int32_t> PositiveNumber(const std::string& value) {
  std::int32_t number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9' || number > 100'000'000) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number <= 0) return std::nullopt;
  return number;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& commandLine) {
  TCommandLine line;
  bool options = true;
  for (std::size_t i = 1; i < commandLine.size(); ++i) {
    const std::string& arg = commandLine[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "-h" || arg == "--help")) {
      line.help = true;
    } else if (options && (arg == "-v" || arg == "--version")) {
      line.version = true;
    } else if (options && (arg == "--case" || arg == "--diacritics")) {
      (arg == "--case" ? line.search.MatchCase : line.search.MatchDiacritics) = true;
      line.searchOption = true;
    } else if (options && (arg == "--format" || arg == "--group" || arg == "--page")) {
      if (i + 1 >= commandLine.size())
        throw EUsageError("Přepínač \"" + arg + "\" potřebuje hodnotu.");
      const std::string& value = commandLine[++i];
      line.exportOption = true;
      if (arg == "--format") {
        line.format = ExportFormatFromName(value);
        if (!line.format || value == "htm")
          throw EUsageError("Neznámý formát \"" + value + "\" (txt, md, html, opml, pdf).");
      } else {
        const std::optional<std::int32_t> number = PositiveNumber(value);
        if (!number) throw EUsageError("Přepínač \"" + arg + "\" chce kladné číslo.");
        (arg == "--group" ? line.group : line.page) = *number;
      }
    } else if (options && arg == "-o") {
      if (i + 1 >= commandLine.size()) throw EUsageError("Přepínač -o potřebuje jméno souboru.");
      line.output = commandLine[++i];
    } else if (options && arg == "--strict") {
      line.strict = true;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      throw EUsageError("Neznámý přepínač \"" + arg + "\".");
    } else {
      line.words.push_back(arg);
    }
  }
  return line;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

// One command's part of the usage: its synopsis, its description and the
// options that name it. Empty for a command the usage does not list.
std::string CommandHelp(std::string_view name) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < kUsage.size();) {
    const std::size_t end = kUsage.find('\n', start);
    lines.push_back(kUsage.substr(start, end - start));
    start = end + 1;
  }
  // A command's entry starts "  name", its further lines are indented deeper.
  const auto isEntry = [](std::string_view line) {
    return line.size() > 2 && line.substr(0, 2) == "  " && line[2] != ' ';
  };
  std::string synopsis;
  std::string description;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (!isEntry(line) || line.substr(2, name.size()) != name ||
        (line.size() > 2 + name.size() && line[2 + name.size()] != ' '))
      continue;
    const std::size_t gap = line.find("  ", 2);
    synopsis = std::string(line.substr(2, gap == std::string_view::npos ? line.npos : gap - 2));
    if (gap != std::string_view::npos)
      description = std::string(line.substr(line.find_first_not_of(' ', gap))) + "\n";
    for (++i; i < lines.size() && !IsBlank(lines[i]) && !isEntry(lines[i]); ++i)
      description += std::string(lines[i].substr(lines[i].find_first_not_of(' '))) + "\n";
    break;
  }
  if (synopsis.empty()) return {};
  std::string options;
  const std::string mark = std::string(name) + ": ";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!isEntry(lines[i]) || lines[i][2] != '-' || lines[i].find(mark) == std::string_view::npos)
      continue;
    options += std::string(lines[i]) + "\n";
    for (; i + 1 < lines.size() && !IsBlank(lines[i + 1]) && !isEntry(lines[i + 1]); ++i)
      options += std::string(lines[i + 1]) + "\n";
  }
  if (!description.empty() && description[0] >= 'a' && description[0] <= 'z')
    description[0] = static_cast<char>(description[0] - 'a' + 'A');
  std::string text = "Použití: folion-tool " + synopsis + "\n\n" + description;
  if (!options.empty()) text += "\nPřepínače:\n" + options;
  return text;
}

constexpr std::string_view kVersion = "folion-tool " FOLION_VERSION "\n";

// Through the console's own writer: Czech text on a Windows console too.
bool PrintOut(std::string_view text) {
  const bool written = WriteText(stdout, text);
  return std::fflush(stdout) == 0 && written;
}

}  // namespace

void tool::PrintError(std::string_view message) {
  std::string line(message);
  line += '\n';
  WriteText(stderr, line);
}

int RunTool(int argc, char** argv) {
  try {
    const TCommandLine line = ParseCommandLine(CommandLineWords(argc, argv));
    if (line.help) {
      // A command's own help; for anything else, all of it.
      const std::string help = line.words.empty() ? std::string() : CommandHelp(line.words.front());
      return PrintOut(help.empty() ? kUsage : help) ? teSuccess : teFailure;
    }
    if (line.version) return PrintOut(kVersion) ? teSuccess : teFailure;
    if (line.words.empty()) throw EUsageError("Chybí příkaz.");

    const std::string& name = line.words.front();
    const std::vector<std::string> args(line.words.begin() + 1, line.words.end());
    if (line.strict && name != "import")
      throw EUsageError("Přepínač --strict patří jen k příkazu \"import\".");
    if (name == "find") {
      if (args.size() != 2) throw EUsageError("Chybný počet argumentů příkazu \"find\".");
      try {
        return CommandFind(args, line.search);
      } catch (const EUsageError&) {
        throw;
      } catch (const std::exception& e) {
        PrintError(e.what());
        return teUsage;
      }
    }
    if (name == "merge" || name == "diff") {
      if (line.output && name != "merge")
        throw EUsageError("Přepínač -o patří jen k příkazu \"merge\".");
      if (name == "merge" ? args.size() != 3 : args.size() != 2 && args.size() != 7)
        throw EUsageError("Chybný počet argumentů příkazu \"" + name + "\".");
      try {
        return name == "merge" ? CommandMerge(args, line.output) : CommandDiff(args);
      } catch (const std::bad_alloc&) {
        PrintError("Out of memory");
        return teUsage;
      } catch (const std::exception& e) {
        PrintError(e.what());
        return teUsage;
      }
    }
    if (line.output) throw EUsageError("Přepínač -o patří jen k příkazu \"merge\".");
    if (line.searchOption)
      throw EUsageError("Přepínače --case a --diacritics patří jen k příkazu \"find\".");
    if (name == "export") {
      if (args.size() != 2) throw EUsageError("Chybný počet argumentů příkazu \"export\".");
      if (line.page > 0 && line.group == 0) throw EUsageError("Přepínač --page chce i --group.");
      const std::optional<TExportFormat> format =
          line.format ? line.format : ExportFormatOfFile(args[1]);
      if (!format)
        throw EUsageError("Formát exportu nelze určit z přípony \"" + args[1] +
                          "\"; zadejte --format.");
      return CommandExport(args, *format, {line.group - 1, line.page - 1}, argc, argv);
    }
    if (line.exportOption)
      throw EUsageError("Přepínače --format, --group a --page patří jen k příkazu \"export\".");
    if (name == "import") {
      if (args.size() != 2) throw EUsageError("Chybný počet argumentů příkazu \"import\".");
      CommandImport(args, line.strict);
      return teSuccess;
    }
    for (const TCommand& command : kCommands) {
      if (command.name != name) continue;
      if (args.size() != command.argumentCount)
        throw EUsageError("Chybný počet argumentů příkazu \"" + name + "\".");
      command.run(args);
      return teSuccess;
    }
    throw EUsageError("Neznámý příkaz \"" + name + "\".");
  } catch (const EUsageError& e) {
    PrintError(e.what());
    WriteText(stderr, kUsage);
    return teUsage;
  } catch (const std::bad_alloc&) {
    PrintError("Out of memory");
    return teFailure;
  } catch (const std::exception& e) {
    PrintError(e.what());
    return teFailure;
  }
}

}  // namespace folion
