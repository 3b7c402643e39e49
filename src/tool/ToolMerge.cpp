// The merge and diff commands of folion-tool, as git's drivers call them.
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "OutlineDiff.h"
#include "OutlineMerge.h"
#include "ToolSupport.h"

namespace folion::tool {

namespace {

// A side of a merge or a difference. An empty file (git's base of two
// additions) or /dev/null (git's side of an added or deleted file) is an
// outline with nothing in it: then absent is set, if asked for.
void LoadSide(TAppDocument& document, const std::string& fileName, bool* absent = nullptr) {
  std::error_code error;
  const bool empty =
      fileName == "/dev/null" || (std::filesystem::is_regular_file(fileName, error) &&
                                  std::filesystem::file_size(fileName, error) == 0);
  if (absent != nullptr) *absent = empty;
  if (empty) {
    document.Groups.Clear();
    return;
  }
  Load(document, fileName);
}

}  // namespace

// 0 merged cleanly, 1 with conflicts, 2 trouble (any exception).
int CommandMerge(const std::vector<std::string>& args, const std::optional<std::string>& output) {
  TAppDocument base;
  bool noBase = false;
  LoadSide(base, args[0], &noBase);
  TAppDocument ours;
  LoadSide(ours, args[1]);
  TAppDocument theirs;
  LoadSide(theirs, args[2]);
  TMergedOutline merged = MergeOutlines(noBase ? nullptr : &base.Groups, ours, theirs.Groups);
  TAppDocument result;
  result.Groups = std::move(merged.Groups);
  result.CurrentGroup = merged.CurrentGroup;
  result.CurrentItem = merged.CurrentItem;
  if (output) {
    // A named output is a document of the user's: what it replaces is kept.
    Save(result, *output);
  } else {
    // Git's own temporary file: nothing to keep.
    result.SetFileName(args[1]);
    result.Save();
  }
  if (merged.Conflicts > 0)
    PrintError("Konfliktů: " + std::to_string(merged.Conflicts) + " (řádky začínající \"" +
               std::string(kConflictMarker) + "\").");
  return merged.Conflicts > 0 ? teFailure : teSuccess;
}

// diff's statuses: 0 the same, 1 different, 2 trouble. In git's form (path,
// then old and new file each with hash and mode) a difference is no failure.
int CommandDiff(const std::vector<std::string>& args) {
  const bool git = args.size() == 7;
  TAppDocument before;
  LoadSide(before, git ? args[1] : args[0]);
  TAppDocument after;
  LoadSide(after, git ? args[4] : args[1]);
  const std::string difference = DescribeDifference(before.Groups, after.Groups);
  TStreamSink sink(stdout);
  if (!difference.empty()) {
    sink.Write("--- " + (git ? "a/" + args[0] : args[0]) + "\n");
    sink.Write("+++ " + (git ? "b/" + args[0] : args[1]) + "\n");
    sink.Write(difference);
  }
  sink.Finish();
  return difference.empty() || git ? teSuccess : teFailure;
}

}  // namespace folion::tool
