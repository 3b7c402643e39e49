#include "OutlineDiff.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "CodePage1250.h"
#include "RecordMatch.h"
#include "SequenceMerge.h"

namespace folion {

namespace {

using TIndex = std::int32_t;

std::string Quoted(std::string_view bytes) { return "\"" + Cp1250ToUtf8(bytes) + "\""; }

// group/page in the documents' own bytes.
std::string PathOf(const TFLDGroup& group, const TFLDItem* page) {
  std::string path = group.Name;
  if (page != nullptr) path += "/" + page->Name;
  return path;
}

std::string LineText(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return Cp1250ToUtf8(line);
}

// The changed lines of one text, in runs, each run under its place.
void DescribeText(std::string_view before, std::string_view after, const std::string& path,
                  std::string& out) {
  if (before == after) return;
  const std::vector<std::string_view> a = SplitLines(before);
  const std::vector<std::string_view> b = SplitLines(after);
  TLineTable table;
  const TSymbols as = table.Intern(a);
  const TSymbols bs = table.Intern(b);
  const std::vector<TIndex> kept = MatchSequences(as, bs);
  TIndex i = 0;
  TIndex j = 0;
  const auto aSize = static_cast<TIndex>(a.size());
  const auto bSize = static_cast<TIndex>(b.size());
  while (i < aSize || j < bSize) {
    if (i < aSize && kept[static_cast<std::size_t>(i)] == j) {
      ++i;
      ++j;
      continue;
    }
    // A run: lines of a removed, then lines of b added, up to the next kept pair.
    out += "@@ " + Cp1250ToUtf8(path) + ", řádek " + std::to_string(i + 1) + " @@\n";
    while (i < aSize && kept[static_cast<std::size_t>(i)] < 0)
      out += "-" + LineText(a[static_cast<std::size_t>(i++)]) + "\n";
    const TIndex until = i < aSize ? kept[static_cast<std::size_t>(i)] : bSize;
    while (j < until) out += "+" + LineText(b[static_cast<std::size_t>(j++)]) + "\n";
  }
}

// Which of the records, given by their earlier places in their later order,
// moved: those off a longest run that kept its order.
std::vector<bool> Moved(const std::vector<TIndex>& sources) {
  TSymbols later;
  for (const TIndex source : sources) later.push_back(static_cast<std::uint32_t>(source));
  TSymbols earlier = later;
  std::sort(earlier.begin(), earlier.end());
  const std::vector<TIndex> kept = MatchSequences(earlier, later);
  std::vector<bool> moved(sources.size(), true);
  for (const TIndex at : kept)
    if (at >= 0) moved[static_cast<std::size_t>(at)] = false;
  return moved;
}

}  // namespace

std::string DescribeDifference(const TFLDGroups& earlier, const TFLDGroups& later) {
  const TOutlineMatch match = MatchOutlines(earlier, later);
  std::string out;
  std::vector<bool> groupSeen(static_cast<std::size_t>(earlier.Count()), false);
  std::vector<std::vector<bool>> pageSeen(static_cast<std::size_t>(earlier.Count()));
  for (TIndex g = 0; g < earlier.Count(); ++g)
    pageSeen[static_cast<std::size_t>(g)].assign(
        static_cast<std::size_t>(earlier.Get(g).Items.Count()), false);

  std::vector<TIndex> groupSources;
  for (const TIndex from : match.Groups)
    if (from >= 0) groupSources.push_back(from);
  const std::vector<bool> groupMoved = Moved(groupSources);
  std::size_t pairedGroup = 0;
  for (TIndex g = 0; g < later.Count(); ++g) {
    const TFLDGroup& group = later.Get(g);
    const TIndex from = match.Groups[static_cast<std::size_t>(g)];
    const std::string path = PathOf(group, nullptr);
    if (from < 0) {
      out += "+ skupina " + Quoted(group.Name) + "\n";
      DescribeText({}, group.Text, path, out);
    } else {
      groupSeen[static_cast<std::size_t>(from)] = true;
      const TFLDGroup& was = earlier.Get(from);
      if (was.Name != group.Name)
        out += "~ skupina " + Quoted(was.Name) + " přejmenována na " + Quoted(group.Name) + "\n";
      if (groupMoved[pairedGroup++]) out += "~ skupina " + Quoted(group.Name) + " přesunuta\n";
      if (was.Tag != group.Tag)
        out += "~ skupina " + Quoted(group.Name) + " barva " + std::to_string(was.Tag) + " -> " +
               std::to_string(group.Tag) + "\n";
      DescribeText(was.Text, group.Text, path, out);
    }
    // Pages that stayed in this group, for telling which of them moved.
    std::vector<TIndex> pageSources;
    for (const TOutlineMatch::TPageRef& source : match.Pages[static_cast<std::size_t>(g)])
      if (from >= 0 && source.Group == from) pageSources.push_back(source.Item);
    const std::vector<bool> pageMoved = Moved(pageSources);
    std::size_t stayed = 0;
    for (TIndex i = 0; i < group.Items.Count(); ++i) {
      const TFLDItem& page = group.Items.Get(i);
      const TOutlineMatch::TPageRef source =
          match.Pages[static_cast<std::size_t>(g)][static_cast<std::size_t>(i)];
      const std::string pagePath = PathOf(group, &page);
      if (source.Group < 0) {
        out += "+ strana " + Quoted(page.Name) + " ve skupině " + Quoted(group.Name) + "\n";
        DescribeText({}, page.Text, pagePath, out);
        continue;
      }
      pageSeen[static_cast<std::size_t>(source.Group)][static_cast<std::size_t>(source.Item)] =
          true;
      const TFLDGroup& wasGroup = earlier.Get(source.Group);
      const TFLDItem& was = wasGroup.Items.Get(source.Item);
      if (was.Name != page.Name)
        out += "~ strana " + Quoted(PathOf(wasGroup, &was)) + " přejmenována na " +
               Quoted(page.Name) + "\n";
      if (source.Group != from)
        out += "~ strana " + Quoted(page.Name) + " přesunuta ze skupiny " + Quoted(wasGroup.Name) +
               " do " + Quoted(group.Name) + "\n";
      else if (pageMoved[stayed++])
        out += "~ strana " + Quoted(pagePath) + " přesunuta\n";
      DescribeText(was.Text, page.Text, pagePath, out);
    }
  }
  for (TIndex g = 0; g < earlier.Count(); ++g) {
    const TFLDGroup& group = earlier.Get(g);
    if (!groupSeen[static_cast<std::size_t>(g)]) out += "- skupina " + Quoted(group.Name) + "\n";
    for (TIndex i = 0; i < group.Items.Count(); ++i)
      if (!pageSeen[static_cast<std::size_t>(g)][static_cast<std::size_t>(i)])
        out += "- strana " + Quoted(PathOf(group, &group.Items.Get(i))) + "\n";
  }
  return out;
}

}  // namespace folion
