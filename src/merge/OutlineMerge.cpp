#include "OutlineMerge.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "MergeShared.h"
#include "RecordMatch.h"
#include "SequenceMerge.h"

namespace folion {

namespace {

// One record (group or page) as the three versions hold it: where it is on
// each side, -1 where it is not.
struct TNode {
  std::array<TIndex, 3> group{-1, -1, -1};
  std::array<TIndex, 3> item{-1, -1, -1};
  bool In(TSide side) const { return group[static_cast<std::size_t>(side)] >= 0; }
};

class TOutlineMerger {
 public:
  TOutlineMerger(const TFLDGroups& base, const TAppDocument& ours, const TFLDGroups& theirs)
      : sides_{&base, &ours.Groups, &theirs}, oursDocument_(ours) {}

  TMergedOutline Run();

 private:
  std::array<const TFLDGroups*, 3> sides_;
  const TAppDocument& oursDocument_;

  std::vector<TNode> groups_;
  std::vector<TNode> pages_;
  // Node of each side's group, and of each side's page by group and index.
  std::array<std::vector<TIndex>, 3> groupNode_;
  std::array<std::vector<std::vector<TIndex>>, 3> pageNode_;

  std::vector<bool> keepGroup_;
  std::vector<bool> keepPage_;
  std::vector<TIndex> parent_;  // result group node of each kept page node
  std::vector<bool> groupNoted_;
  std::vector<bool> pageNoted_;

  TMergedOutline result_;

  const TFLDGroup& Group(TSide side, const TNode& node) const {
    return sides_[static_cast<std::size_t>(side)]->Get(node.group[static_cast<std::size_t>(side)]);
  }
  const TFLDItem& Page(TSide side, const TNode& node) const {
    return Group(side, node).Items.Get(node.item[static_cast<std::size_t>(side)]);
  }
  TIndex ParentOf(TSide side, TIndex page) const {
    const TNode& node = pages_[static_cast<std::size_t>(page)];
    return groupNode_[static_cast<std::size_t>(side)]
                     [static_cast<std::size_t>(node.group[static_cast<std::size_t>(side)])];
  }
  TSymbols PagesOf(TSide side, TIndex group) const;

  void BuildNodes();
  void Decide();
  bool GroupChanged(TSide side, TIndex group) const;
  bool PageChanged(TSide side, TIndex page) const;
  std::vector<TIndex> MergeOrder(const std::array<TSymbols, 3>& orders,
                                 const std::function<bool(TIndex)>& belongs) const;
  std::unique_ptr<TFLDGroup> BuildGroup(TIndex group);
  std::unique_ptr<TFLDItem> BuildPage(TIndex page);
  std::string MergeName(const std::string* base, const std::string* ours, const std::string* theirs,
                        std::string& note);
};

TSymbols TOutlineMerger::PagesOf(TSide side, TIndex group) const {
  TSymbols order;
  const TNode& node = groups_[static_cast<std::size_t>(group)];
  if (!node.In(side)) return order;
  const TIndex g = node.group[static_cast<std::size_t>(side)];
  for (const TIndex page : pageNode_[static_cast<std::size_t>(side)][static_cast<std::size_t>(g)])
    order.push_back(static_cast<std::uint32_t>(page));
  return order;
}

void TOutlineMerger::BuildNodes() {
  const TFLDGroups& base = *sides_[kBase];
  for (TIndex g = 0; g < base.Count(); ++g) {
    groupNode_[kBase].push_back(static_cast<TIndex>(groups_.size()));
    groups_.push_back({{g, -1, -1}, {-1, -1, -1}});
    pageNode_[kBase].emplace_back();
    for (TIndex i = 0; i < base.Get(g).Items.Count(); ++i) {
      pageNode_[kBase].back().push_back(static_cast<TIndex>(pages_.size()));
      pages_.push_back({{g, -1, -1}, {i, -1, -1}});
    }
  }
  // Records new on ours wait here for an equal new one on theirs: groups by
  // name, pages by their group's node and name.
  std::map<std::string, std::deque<TIndex>> newGroups;
  std::map<std::pair<TIndex, std::string>, std::deque<TIndex>> newPages;
  for (const TSide side : {kOurs, kTheirs}) {
    const auto s = static_cast<std::size_t>(side);
    const TFLDGroups& groups = *sides_[s];
    const TOutlineMatch match = MatchOutlines(base, groups);
    for (TIndex g = 0; g < groups.Count(); ++g) {
      const TFLDGroup& group = groups.Get(g);
      TIndex node = -1;
      if (const TIndex from = match.Groups[static_cast<std::size_t>(g)]; from >= 0) {
        node = groupNode_[kBase][static_cast<std::size_t>(from)];
      } else if (side == kTheirs) {
        auto waiting = newGroups.find(group.Name);
        if (waiting != newGroups.end() && !waiting->second.empty()) {
          node = waiting->second.front();
          waiting->second.pop_front();
        }
      }
      if (node < 0) {
        node = static_cast<TIndex>(groups_.size());
        groups_.emplace_back();
        if (side == kOurs) newGroups[group.Name].push_back(node);
      }
      groups_[static_cast<std::size_t>(node)].group[s] = g;
      groupNode_[s].push_back(node);
    }
    for (TIndex g = 0; g < groups.Count(); ++g) {
      const TFLDGroup& group = groups.Get(g);
      const TIndex parent = groupNode_[s][static_cast<std::size_t>(g)];
      pageNode_[s].emplace_back();
      for (TIndex i = 0; i < group.Items.Count(); ++i) {
        const TOutlineMatch::TPageRef from =
            match.Pages[static_cast<std::size_t>(g)][static_cast<std::size_t>(i)];
        TIndex node = -1;
        if (from.Group >= 0) {
          node = pageNode_[kBase][static_cast<std::size_t>(from.Group)]
                          [static_cast<std::size_t>(from.Item)];
        } else if (side == kTheirs) {
          auto waiting = newPages.find({parent, group.Items.Get(i).Name});
          if (waiting != newPages.end() && !waiting->second.empty()) {
            node = waiting->second.front();
            waiting->second.pop_front();
          }
        }
        if (node < 0) {
          node = static_cast<TIndex>(pages_.size());
          pages_.emplace_back();
          if (side == kOurs) newPages[{parent, group.Items.Get(i).Name}].push_back(node);
        }
        pages_[static_cast<std::size_t>(node)].group[s] = g;
        pages_[static_cast<std::size_t>(node)].item[s] = i;
        pageNode_[s].back().push_back(node);
      }
    }
  }
}

bool TOutlineMerger::PageChanged(TSide side, TIndex page) const {
  const TNode& node = pages_[static_cast<std::size_t>(page)];
  if (!node.In(side) || !node.In(kBase)) return false;
  const TFLDItem& was = Page(kBase, node);
  const TFLDItem& now = Page(side, node);
  return was.Name != now.Name || was.Text != now.Text ||
         ParentOf(side, page) != ParentOf(kBase, page);
}

bool TOutlineMerger::GroupChanged(TSide side, TIndex group) const {
  const TNode& node = groups_[static_cast<std::size_t>(group)];
  if (!node.In(side) || !node.In(kBase)) return false;
  const TFLDGroup& was = Group(kBase, node);
  const TFLDGroup& now = Group(side, node);
  if (was.Name != now.Name || was.Text != now.Text || was.Tag != now.Tag) return true;
  const TSymbols pages = PagesOf(side, group);
  if (pages != PagesOf(kBase, group)) return true;
  return std::any_of(pages.begin(), pages.end(), [&](std::uint32_t page) {
    return PageChanged(side, static_cast<TIndex>(page));
  });
}

void TOutlineMerger::Decide() {
  keepGroup_.assign(groups_.size(), false);
  groupNoted_.assign(groups_.size(), false);
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const TNode& node = groups_[g];
    const bool ours = node.In(kOurs);
    const bool theirs = node.In(kTheirs);
    if (!node.In(kBase) || (ours && theirs)) {
      keepGroup_[g] = true;
    } else if (ours != theirs && GroupChanged(ours ? kOurs : kTheirs, static_cast<TIndex>(g))) {
      keepGroup_[g] = true;
      groupNoted_[g] = true;
    }
  }
  keepPage_.assign(pages_.size(), false);
  pageNoted_.assign(pages_.size(), false);
  parent_.assign(pages_.size(), -1);
  // A page kept needs its group: a group kept that way may keep more pages
  // (those deleted with it on the other side), so this runs until it settles.
  for (bool settled = false; !settled;) {
    settled = true;
    for (std::size_t p = 0; p < pages_.size(); ++p) {
      const TNode& node = pages_[p];
      const auto page = static_cast<TIndex>(p);
      const bool ours = node.In(kOurs);
      const bool theirs = node.In(kTheirs);
      bool keep = false;
      if (!node.In(kBase) || (ours && theirs)) {
        keep = true;
      } else if (ours != theirs) {
        const TSide kept = ours ? kOurs : kTheirs;
        const TSide deleter = ours ? kTheirs : kOurs;
        if (PageChanged(kept, page)) {
          keep = true;
          pageNoted_[p] = true;
        } else {
          // Deleted with its whole group, which the merge keeps after all.
          const TIndex baseGroup = ParentOf(kBase, page);
          keep = !groups_[static_cast<std::size_t>(baseGroup)].In(deleter) &&
                 keepGroup_[static_cast<std::size_t>(baseGroup)];
        }
      }
      if (!keep || keepPage_[p]) continue;
      keepPage_[p] = true;
      TIndex parent;
      if (ours && theirs) {
        const TIndex o = ParentOf(kOurs, page);
        parent = node.In(kBase) && o == ParentOf(kBase, page) ? ParentOf(kTheirs, page) : o;
      } else {
        parent = ParentOf(ours ? kOurs : kTheirs, page);
      }
      parent_[p] = parent;
      if (!keepGroup_[static_cast<std::size_t>(parent)]) {
        keepGroup_[static_cast<std::size_t>(parent)] = true;
        settled = false;
      }
    }
  }
}

// diff3 over the sides' orders of one list; where both reordered the same
// stretch, ours' order comes first. belongs picks the records that end up in
// this list; one the order merge dropped is put back after the record it
// follows on the side that has it here.
std::vector<TIndex> TOutlineMerger::MergeOrder(const std::array<TSymbols, 3>& orders,
                                               const std::function<bool(TIndex)>& belongs) const {
  std::vector<TIndex> order;
  std::unordered_set<TIndex> placed;
  const auto take = [&](const TSymbols& from, TIndex begin, TIndex end) {
    for (TIndex i = begin; i < end; ++i) {
      const auto id = static_cast<TIndex>(from[static_cast<std::size_t>(i)]);
      if (belongs(id) && placed.insert(id).second) order.push_back(id);
    }
  };
  for (const TMergeChunk& chunk : MergeSequences(orders[kBase], orders[kOurs], orders[kTheirs])) {
    switch (chunk.Kind) {
      case TMergeChunk::Stable:
        take(orders[kBase], chunk.BaseBegin, chunk.BaseEnd);
        break;
      case TMergeChunk::Ours:
        take(orders[kOurs], chunk.OursBegin, chunk.OursEnd);
        break;
      case TMergeChunk::Theirs:
        take(orders[kTheirs], chunk.TheirsBegin, chunk.TheirsEnd);
        break;
      case TMergeChunk::Conflict:
        take(orders[kOurs], chunk.OursBegin, chunk.OursEnd);
        take(orders[kTheirs], chunk.TheirsBegin, chunk.TheirsEnd);
        break;
    }
  }
  for (const TSide side : {kOurs, kTheirs, kBase}) {
    const TSymbols& from = orders[static_cast<std::size_t>(side)];
    for (std::size_t i = 0; i < from.size(); ++i) {
      const auto id = static_cast<TIndex>(from[i]);
      if (!belongs(id) || placed.count(id) != 0) continue;
      auto at = order.begin();
      for (std::size_t before = i; before-- > 0;) {
        const auto found = std::find(order.begin(), order.end(), static_cast<TIndex>(from[before]));
        if (found != order.end()) {
          at = found + 1;
          break;
        }
      }
      order.insert(at, id);
      placed.insert(id);
    }
  }
  return order;
}

std::string TOutlineMerger::MergeName(const std::string* base, const std::string* ours,
                                      const std::string* theirs, std::string& note) {
  if (ours == nullptr) return *theirs;
  if (theirs == nullptr || *ours == *theirs) return *ours;
  if (base != nullptr && *base == *ours) return *theirs;
  if (base != nullptr && *base == *theirs) return *ours;
  // Both renamed: ours stays the name, theirs is kept in the text.
  ++result_.Conflicts;
  const TMarkers& markers = Markers();
  note += markers.name + *ours + "\r\n" + markers.separator + *theirs + "\r\n" + markers.end;
  return *ours;
}

std::unique_ptr<TFLDGroup> TOutlineMerger::BuildGroup(TIndex id) {
  const TNode& node = groups_[static_cast<std::size_t>(id)];
  const TFLDGroup* base = node.In(kBase) ? &Group(kBase, node) : nullptr;
  const TFLDGroup* ours = node.In(kOurs) ? &Group(kOurs, node) : nullptr;
  const TFLDGroup* theirs = node.In(kTheirs) ? &Group(kTheirs, node) : nullptr;
  auto group = std::make_unique<TFLDGroup>();
  std::string note;
  if (groupNoted_[static_cast<std::size_t>(id)]) {
    ++result_.Conflicts;
    note = ours != nullptr ? Markers().deletedInTheirs : Markers().deletedInOurs;
  }
  group->Name = MergeName(base ? &base->Name : nullptr, ours ? &ours->Name : nullptr,
                          theirs ? &theirs->Name : nullptr, note);
  const TFLDGroup& first = ours != nullptr ? *ours : *theirs;
  group->Expanded = first.Expanded;
  group->Tag = first.Tag;
  if (ours != nullptr && theirs != nullptr && base != nullptr && ours->Tag == base->Tag)
    group->Tag = theirs->Tag;
  group->Text = note + (ours != nullptr && theirs != nullptr
                            ? MergeText(base ? std::string_view(base->Text) : std::string_view(),
                                        ours->Text, theirs->Text, result_.Conflicts)
                            : first.Text);
  TakeSelection(*group, first);
  return group;
}

std::unique_ptr<TFLDItem> TOutlineMerger::BuildPage(TIndex id) {
  const TNode& node = pages_[static_cast<std::size_t>(id)];
  const TFLDItem* base = node.In(kBase) ? &Page(kBase, node) : nullptr;
  const TFLDItem* ours = node.In(kOurs) ? &Page(kOurs, node) : nullptr;
  const TFLDItem* theirs = node.In(kTheirs) ? &Page(kTheirs, node) : nullptr;
  auto page = std::make_unique<TFLDItem>();
  std::string note;
  if (pageNoted_[static_cast<std::size_t>(id)]) {
    ++result_.Conflicts;
    note = ours != nullptr ? Markers().deletedInTheirs : Markers().deletedInOurs;
  }
  page->Name = MergeName(base ? &base->Name : nullptr, ours ? &ours->Name : nullptr,
                         theirs ? &theirs->Name : nullptr, note);
  const TFLDItem& first = ours != nullptr ? *ours : *theirs;
  page->Text = note + (ours != nullptr && theirs != nullptr
                           ? MergeText(base ? std::string_view(base->Text) : std::string_view(),
                                       ours->Text, theirs->Text, result_.Conflicts)
                           : first.Text);
  TakeSelection(*page, first);
  return page;
}

TMergedOutline TOutlineMerger::Run() {
  BuildNodes();
  Decide();

  std::array<TSymbols, 3> groupOrders;
  for (const TSide side : {kBase, kOurs, kTheirs})
    for (const TIndex node : groupNode_[static_cast<std::size_t>(side)])
      groupOrders[static_cast<std::size_t>(side)].push_back(static_cast<std::uint32_t>(node));
  const std::vector<TIndex> groupOrder = MergeOrder(groupOrders, [&](TIndex g) {
    return static_cast<bool>(keepGroup_[static_cast<std::size_t>(g)]);
  });

  // Where each of ours' records ended up, for the position and the count.
  std::vector<TIndex> resultGroupOf(groups_.size(), -1);
  std::vector<std::pair<TIndex, TIndex>> resultPageOf(pages_.size(), {-1, -1});
  for (const TIndex g : groupOrder) {
    std::array<TSymbols, 3> pageOrders;
    for (const TSide side : {kBase, kOurs, kTheirs})
      pageOrders[static_cast<std::size_t>(side)] = PagesOf(side, g);
    const std::vector<TIndex> pageOrder = MergeOrder(pageOrders, [&](TIndex p) {
      return keepPage_[static_cast<std::size_t>(p)] && parent_[static_cast<std::size_t>(p)] == g;
    });
    std::unique_ptr<TFLDGroup> group = BuildGroup(g);
    const TIndex at = result_.Groups.Count();
    resultGroupOf[static_cast<std::size_t>(g)] = at;
    for (const TIndex p : pageOrder) {
      resultPageOf[static_cast<std::size_t>(p)] = {at, group->Items.Count()};
      group->Items.Add(BuildPage(p));
    }
    result_.Groups.Add(std::move(group));
  }

  // What the merge changed in ours, record by record.
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const TNode& node = groups_[g];
    const TIndex at = resultGroupOf[g];
    if (node.In(kOurs) != (at >= 0)) {
      ++result_.Merged;
    } else if (at >= 0) {
      const TFLDGroup& was = Group(kOurs, node);
      const TFLDGroup& now = result_.Groups.Get(at);
      if (was.Name != now.Name || was.Text != now.Text || was.Tag != now.Tag) ++result_.Merged;
    }
  }
  for (std::size_t p = 0; p < pages_.size(); ++p) {
    const TNode& node = pages_[p];
    const auto [group, item] = resultPageOf[p];
    if (node.In(kOurs) != (group >= 0)) {
      ++result_.Merged;
    } else if (group >= 0) {
      const TFLDItem& was = Page(kOurs, node);
      const TFLDItem& now = result_.Groups.Get(group).Items.Get(item);
      if (was.Name != now.Name || was.Text != now.Text ||
          resultGroupOf[static_cast<std::size_t>(ParentOf(kOurs, static_cast<TIndex>(p)))] != group)
        ++result_.Merged;
    }
  }

  // Ours' selection, where it went; a page gone leaves its group selected.
  const TFLDGroups& ours = *sides_[kOurs];
  const TIndex currentGroup = oursDocument_.CurrentGroup;
  const TIndex currentItem = oursDocument_.CurrentItem;
  result_.CurrentGroup = result_.Groups.Count() > 0 ? 0 : -1;
  result_.CurrentItem = -1;
  if (currentGroup >= 0 && currentGroup < ours.Count()) {
    const TIndex groupNode = groupNode_[kOurs][static_cast<std::size_t>(currentGroup)];
    const TIndex to = resultGroupOf[static_cast<std::size_t>(groupNode)];
    if (to >= 0) result_.CurrentGroup = to;
    if (currentItem >= 0 && currentItem < ours.Get(currentGroup).Items.Count()) {
      const TIndex pageNode = pageNode_[kOurs][static_cast<std::size_t>(currentGroup)]
                                       [static_cast<std::size_t>(currentItem)];
      const auto [group, item] = resultPageOf[static_cast<std::size_t>(pageNode)];
      if (group >= 0) {
        result_.CurrentGroup = group;
        result_.CurrentItem = item;
      }
    }
  }
  return std::move(result_);
}

}  // namespace

TMergedOutline MergeOutlines(const TFLDGroups* base, const TAppDocument& ours,
                             const TFLDGroups& theirs) {
  const TFLDGroups none;
  return TOutlineMerger(base != nullptr ? *base : none, ours, theirs).Run();
}

}  // namespace folion
