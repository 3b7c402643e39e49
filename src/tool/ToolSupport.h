// What the units of folion-tool share: errors, output, file access and the commands.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "AppDocument.h"
#include "BinaryFile.h"
#include "Console.h"
#include "DocumentJson.h"
#include "ExportWriter.h"
#include "TextSearch.h"
#include "ToolCommands.h"
#include "VersionStore.h"

namespace folion::tool {

class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void PrintError(std::string_view message);

// Writes to a stream and reports a failed write as the program's I/O error.
class TStreamSink final : public TJsonSink {
 public:
  explicit TStreamSink(std::FILE* stream) : stream_(stream) {}
  void Write(std::string_view text) override {
    if (!WriteText(stream_, text)) Fail();
  }
  void Finish() {
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) Fail();
  }

 private:
  [[noreturn]] static void Fail() {
    const int err = errno;
    throw err != 0 ? EInOutError::FromErrno(err) : EInOutError(101);
  }
  std::FILE* stream_;
};

// The whole of a file, or of standard input for "-".
std::string ReadAll(const std::string& fileName);

TVersionStore Versions();
void Save(TAppDocument& document, const std::string& fileName);
void Load(TAppDocument& document, const std::string& fileName);

void CommandNew(const std::vector<std::string>& args);
void CommandConvert(const std::vector<std::string>& args);
void CommandDump(const std::vector<std::string>& args);
void CommandImport(const std::vector<std::string>& args, bool strict);
int CommandExport(const std::vector<std::string>& args, TExportFormat format, TExportScope scope,
                  int argc, char** argv);
void CommandVersions(const std::vector<std::string>& args);
void CommandRestore(const std::vector<std::string>& args);
int CommandFind(const std::vector<std::string>& args, TSearchOptions options);
int CommandMerge(const std::vector<std::string>& args, const std::optional<std::string>& output);
int CommandDiff(const std::vector<std::string>& args);

}  // namespace folion::tool
