// The kept-version commands of folion-tool: versions and restore.
#include <ctime>
#include <string>
#include <vector>

#include "ToolSupport.h"

namespace folion::tool {

namespace {

std::string LocalTime(std::int64_t timeNs) {
  const std::time_t seconds = static_cast<std::time_t>(timeNs / 1'000'000'000);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

class ENothingFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

void CommandVersions(const std::vector<std::string>& args) {
  const std::vector<TKeptVersion> versions = Versions().List(args[0]);
  if (versions.empty())
    throw ENothingFound("Dokument \"" + args[0] + "\" nemá žádné uchované verze.");
  TStreamSink sink(stdout);
  int number = 0;
  for (const TKeptVersion& version : versions)
    sink.Write(std::to_string(++number) + "\t" + LocalTime(version.TimeNs) + "\t" +
               std::to_string(version.Size) + "\t" + version.Name +
               (version.Damaged ? "\tpoškozená\n" : "\n"));
  sink.Finish();
}

void CommandRestore(const std::vector<std::string>& args) {
  TVersionStore store = Versions();
  TKeptVersion version;
  try {
    version = store.Find(args[0], args[1]);
  } catch (const EInOutError& e) {
    if (e.ErrorCode() != 2) throw;
    throw ENothingFound("Dokument \"" + args[0] + "\" nemá uchovanou verzi \"" + args[1] +
                        "\" (vypíše je příkaz versions).");
  }
  const std::string bytes = ReadAll(version.Path);
  // Checked before anything is written: a damaged version is never restored.
  TVersionStore::Verify(version, bytes);
  // Restoring over a file keeps that file as a version, as a save would.
  store.Keep(args[2], NowNs());
  TBinaryFile out(args[2], bmWrite);
  out.WriteString(bytes);
  out.Commit();
}

}  // namespace folion::tool
