// The reload: the incoming outline with the view state of the records it pairs with.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "MergeShared.h"
#include "OutlineMerge.h"
#include "RecordMatch.h"

namespace folion {

TMergedOutline TakeIncoming(const TAppDocument& current, TFLDGroups&& incoming) {
  const TOutlineMatch match = MatchOutlines(current.Groups, incoming);
  TMergedOutline result;
  result.Groups = std::move(incoming);
  const TFLDGroups& was = current.Groups;
  std::vector<TIndex> groupTo(static_cast<std::size_t>(was.Count()), -1);
  std::vector<std::vector<std::pair<TIndex, TIndex>>> pageTo(static_cast<std::size_t>(was.Count()));
  for (TIndex g = 0; g < was.Count(); ++g)
    pageTo[static_cast<std::size_t>(g)].assign(static_cast<std::size_t>(was.Get(g).Items.Count()),
                                               {-1, -1});
  TIndex paired = 0;
  result.SameAs.assign(static_cast<std::size_t>(result.Groups.Count()), -1);
  for (TIndex g = 0; g < result.Groups.Count(); ++g) {
    TFLDGroup& group = result.Groups.Get(g);
    const TIndex from = match.Groups[static_cast<std::size_t>(g)];
    bool same = from >= 0;
    if (from >= 0) {
      const TFLDGroup& old = was.Get(from);
      groupTo[static_cast<std::size_t>(from)] = g;
      ++paired;
      group.Expanded = old.Expanded;
      TakeSelection(group, old);
      if (old.Name != group.Name || old.Text != group.Text || old.Tag != group.Tag) {
        ++result.Merged;
        same = false;
      }
      same = same && old.Items.Count() == group.Items.Count();
    } else {
      ++result.Merged;
    }
    for (TIndex i = 0; i < group.Items.Count(); ++i) {
      TFLDItem& page = group.Items.Get(i);
      const TOutlineMatch::TPageRef ref =
          match.Pages[static_cast<std::size_t>(g)][static_cast<std::size_t>(i)];
      if (ref.Group < 0) {
        ++result.Merged;
        same = false;
        continue;
      }
      const TFLDItem& old = was.Get(ref.Group).Items.Get(ref.Item);
      pageTo[static_cast<std::size_t>(ref.Group)][static_cast<std::size_t>(ref.Item)] = {g, i};
      ++paired;
      TakeSelection(page, old);
      if (old.Name != page.Name || old.Text != page.Text || ref.Group != from) {
        ++result.Merged;
        same = false;
      }
      same = same && ref.Group == from && ref.Item == i;
    }
    if (same) result.SameAs[static_cast<std::size_t>(g)] = from;
  }
  TIndex records = was.Count();
  for (TIndex g = 0; g < was.Count(); ++g) records += was.Get(g).Items.Count();
  result.Merged += records - paired;

  result.CurrentGroup = result.Groups.Count() > 0 ? 0 : -1;
  result.CurrentItem = -1;
  const TIndex cg = current.CurrentGroup;
  const TIndex ci = current.CurrentItem;
  if (cg >= 0 && cg < was.Count()) {
    if (groupTo[static_cast<std::size_t>(cg)] >= 0)
      result.CurrentGroup = groupTo[static_cast<std::size_t>(cg)];
    if (ci >= 0 && ci < was.Get(cg).Items.Count()) {
      const auto [group, item] = pageTo[static_cast<std::size_t>(cg)][static_cast<std::size_t>(ci)];
      if (group >= 0) {
        result.CurrentGroup = group;
        result.CurrentItem = item;
      }
    }
  }
  return result;
}

}  // namespace folion
