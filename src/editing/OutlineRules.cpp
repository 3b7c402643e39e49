/*
 * Treats the two-level outline as one numbered list and decides where dragged nodes land. A group
 * takes one number and its pages the next ones, and the previous and next steps go through that
 * number and back. Drops are first accepted by the kinds of the two nodes alone, then planned as
 * an insertion followed by a removal. Nothing here changes the groups.
 */
#include "OutlineRules.h"

#include <stdexcept>

namespace folion {

bool HasNode(const TFLDGroups& groups, TPosition position) noexcept {
  // Checked first, because the page test below fetches the group.
  if (position.Group < 0 || position.Group >= groups.Count()) return false;
  if (position.Item == -1) return true;
  return position.Item >= 0 && position.Item < groups.Get(position.Group).Items.Count();
}

std::int32_t NodeCount(const TFLDGroups& groups) noexcept {
  std::int32_t count = 0;
  for (std::int32_t g = 0; g < groups.Count(); ++g) count += 1 + groups.Get(g).Items.Count();
  return count;
}

std::int32_t AbsoluteIndex(const TFLDGroups& groups, TPosition position) noexcept {
  if (!HasNode(groups, position)) return -1;
  std::int32_t index = 0;
  for (std::int32_t g = 0; g < position.Group; ++g) index += 1 + groups.Get(g).Items.Count();
  // With groups of 2 and 3 pages, {1, 0} counts 3 for the first group, then 1 + 0, giving 4.
  return position.Item == -1 ? index : index + 1 + position.Item;
}

TPosition PositionAtAbsolute(const TFLDGroups& groups, std::int32_t index) noexcept {
  if (index < 0) return {};
  for (std::int32_t g = 0; g < groups.Count(); ++g) {
    if (index == 0) return {g, -1};
    const std::int32_t pages = groups.Get(g).Items.Count();
    if (index <= pages) return {g, index - 1};
    // Skips a whole group: in that same outline 4 becomes 1, which is {1, 0}.
    index -= 1 + pages;
  }
  return {};
}

TPosition PreviousPosition(const TFLDGroups& groups, TPosition selected) noexcept {
  const std::int32_t index = AbsoluteIndex(groups, selected);
  if (index > 0) return PositionAtAbsolute(groups, index - 1);
  return {};
}

TPosition NextPosition(const TFLDGroups& groups, TPosition selected) noexcept {
  const std::int32_t index = AbsoluteIndex(groups, selected);
  // A position without a node counts as -1, so next from none gives the first node, while an empty
  // outline still gives none.
  if (index < NodeCount(groups) - 1) return PositionAtAbsolute(groups, index + 1);
  return {};
}

bool DropAccepted(TPosition dragged, TPosition target) noexcept {
  if (dragged.IsNone() || dragged == target) return false;
  if (dragged.IsGroup()) return !target.IsPage();
  return !target.IsNone();
}

TDropPlan PlanDrop(const TFLDGroups& groups, TPosition dragged, TPosition target) {
  if (!DropAccepted(dragged, target)) throw std::invalid_argument("drop not accepted");
  TDropPlan plan;
  if (dragged.IsGroup()) {
    const std::int32_t gS = dragged.Group;
    plan.TargetList = plan.SourceList = -1;
    if (target.IsNone()) {
      plan.InsertIndex = groups.Count();
      plan.RemoveIndex = gS;
      // Counted after the removal, hence one less than the insertion index.
      plan.NewPosition = {groups.Count() - 1, -1};
    } else if (target.Group > gS) {
      plan.InsertIndex = target.Group + 1;
      plan.RemoveIndex = gS;
      plan.NewPosition = {target.Group, -1};
    } else {
      plan.InsertIndex = target.Group + 1;
      // The copy goes in above the original and pushes it down one: dragging 3 onto 0 inserts at 1
      // and removes at 4.
      plan.RemoveIndex = gS + 1;
      plan.NewPosition = {target.Group + 1, -1};
    }
    return plan;
  }

  const std::int32_t gS = dragged.Group;
  const std::int32_t iS = dragged.Item;
  const std::int32_t gT = target.Group;
  plan.SourceList = gS;
  plan.TargetList = gT;
  if (target.IsGroup()) {
    const std::int32_t pages = groups.Get(gT).Items.Count();
    plan.InsertIndex = pages;
    plan.RemoveIndex = iS;
    // Dropped on its own group, the page is itself among those counted, so it ends up at pages -
    // 1.
    plan.NewPosition = {gT, gT == gS ? pages - 1 : pages};
  } else if (gT == gS && target.Item > iS) {
    plan.InsertIndex = target.Item + 1;
    plan.RemoveIndex = iS;
    plan.NewPosition = {gT, target.Item};
  } else if (gT == gS) {
    plan.InsertIndex = target.Item + 1;
    plan.RemoveIndex = iS + 1;
    plan.NewPosition = {gT, target.Item + 1};
  } else {
    plan.InsertIndex = target.Item + 1;
    plan.RemoveIndex = iS;
    plan.NewPosition = {gT, target.Item + 1};
  }
  return plan;
}

}  // namespace folion
