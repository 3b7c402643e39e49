#include "RecordMatch.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace folion {

namespace {

using TIndex = std::int32_t;

// A pairing of two lists in progress: earlier index -> later index, which later
// ones are taken, and which earlier ones are paired outside these lists (pages
// moved to another group: not free, and no neighbour to place by either).
struct TPairing {
  std::vector<TIndex> pairs;
  std::vector<bool> taken;
  std::vector<bool> elsewhere;

  // The two lists' lengths, by name: swapped, the pairs would run past their
  // vectors.
  struct TLengths {
    std::size_t Earlier;
    std::size_t Later;
  };
  explicit TPairing(TLengths lengths)
      : pairs(lengths.Earlier, -1),
        taken(lengths.Later, false),
        elsewhere(lengths.Earlier, false) {}
  TIndex At(TIndex e) const { return pairs[static_cast<std::size_t>(e)]; }
  bool Open(TIndex e) const { return At(e) < 0 && !elsewhere[static_cast<std::size_t>(e)]; }
  bool Free(TIndex l) const {
    return l >= 0 && l < static_cast<TIndex>(taken.size()) && !taken[static_cast<std::size_t>(l)];
  }
  void Pair(TIndex e, TIndex l) {
    pairs[static_cast<std::size_t>(e)] = l;
    taken[static_cast<std::size_t>(l)] = true;
  }
  TIndex EarlierCount() const { return static_cast<TIndex>(pairs.size()); }
  TIndex LaterCount() const { return static_cast<TIndex>(taken.size()); }
};

struct TKeyHash {
  std::size_t operator()(const std::pair<std::string_view, std::string_view>& key) const noexcept {
    const std::hash<std::string_view> hash;
    return hash(key.first) * 31 + hash(key.second);
  }
};

// Pairs the k-th open earlier record of a key with the k-th free later one of
// that key. keyOf(isEarlier, index) gives a (name, text) pair of which unused
// parts are left empty; a key whose text is empty when textNeeded pairs nothing.
template <class TKeyOf>
void PairByKey(TPairing& pairing, TKeyOf keyOf, bool textNeeded) {
  using TKey = std::pair<std::string_view, std::string_view>;
  std::unordered_map<TKey, std::deque<TIndex>, TKeyHash> waiting;
  for (TIndex l = 0; l < pairing.LaterCount(); ++l) {
    if (!pairing.Free(l)) continue;
    const TKey key = keyOf(false, l);
    if (!textNeeded || !key.second.empty()) waiting[key].push_back(l);
  }
  if (waiting.empty()) return;
  for (TIndex e = 0; e < pairing.EarlierCount(); ++e) {
    if (!pairing.Open(e)) continue;
    const auto found = waiting.find(keyOf(true, e));
    if (found == waiting.end() || found->second.empty()) continue;
    pairing.Pair(e, found->second.front());
    found->second.pop_front();
  }
}

// When both lists hold the same names in the same order, the k-th of a name
// is the k-th of it on the other side: each pairs with its own place, and no
// name needs hashing (the common case of a group nobody renamed in).
template <class TNameOf>
bool PairSameNames(TPairing& pairing, TNameOf nameOf) {
  if (pairing.EarlierCount() != pairing.LaterCount()) return false;
  for (TIndex i = 0; i < pairing.EarlierCount(); ++i)
    if (!pairing.Open(i) || !pairing.Free(i) || nameOf(true, i) != nameOf(false, i)) return false;
  for (TIndex i = 0; i < pairing.EarlierCount(); ++i) pairing.Pair(i, i);
  return true;
}

// Whether two texts share a line that is not blank. Either order gives the
// same answer.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
bool ShareALine(std::string_view a, std::string_view b) {
  std::unordered_set<std::string_view> lines;
  const auto each = [](std::string_view text, const auto& fn) {
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.empty() && fn(line)) return true;
      at = end + 1;
    }
    return false;
  };
  each(a, [&](std::string_view line) {
    lines.insert(line);
    return false;
  });
  return each(b, [&](std::string_view line) { return lines.count(line) > 0; });
}

// An open record right after the record its predecessor was paired with (the
// list's start counts as a paired predecessor), then, going backwards, right
// before the one its successor was paired with (the end counts too), when
// alike(earlier, later) says they still have something in common.
template <class TAlike>
void PairByPlace(TPairing& pairing, TAlike alike) {
  const TIndex last = pairing.EarlierCount() - 1;
  for (TIndex e = 0; e <= last; ++e) {
    if (!pairing.Open(e)) continue;
    const TIndex candidate = e == 0 ? 0 : (pairing.At(e - 1) >= 0 ? pairing.At(e - 1) + 1 : -1);
    if (pairing.Free(candidate) && alike(e, candidate)) pairing.Pair(e, candidate);
  }
  for (TIndex e = last; e >= 0; --e) {
    if (!pairing.Open(e)) continue;
    const TIndex candidate = e == last ? pairing.LaterCount() - 1
                                       : (pairing.At(e + 1) >= 0 ? pairing.At(e + 1) - 1 : -1);
    if (pairing.Free(candidate) && alike(e, candidate)) pairing.Pair(e, candidate);
  }
}

struct TFlatPage {
  TIndex group;
  TIndex item;
};

// Every page of an outline in order, and the flat indices of each group's.
struct TFlatPages {
  std::vector<TFlatPage> pages;
  std::vector<std::vector<TIndex>> ofGroup;

  explicit TFlatPages(const TFLDGroups& groups)
      : ofGroup(static_cast<std::size_t>(groups.Count())) {
    for (TIndex g = 0; g < groups.Count(); ++g)
      for (TIndex i = 0; i < groups.Get(g).Items.Count(); ++i) {
        ofGroup[static_cast<std::size_t>(g)].push_back(static_cast<TIndex>(pages.size()));
        pages.push_back({g, i});
      }
  }
  TIndex Count() const { return static_cast<TIndex>(pages.size()); }
};

const TFLDItem& PageAt(const TFLDGroups& groups, const TFlatPages& flat, TIndex index) {
  const TFlatPage page = flat.pages[static_cast<std::size_t>(index)];
  return groups.Get(page.group).Items.Get(page.item);
}

}  // namespace

TOutlineMatch MatchOutlines(const TFLDGroups& earlier, const TFLDGroups& later) {
  using TKey = std::pair<std::string_view, std::string_view>;
  TPairing groups({.Earlier = static_cast<std::size_t>(earlier.Count()),
                   .Later = static_cast<std::size_t>(later.Count())});
  const auto groupOf = [&](bool isEarlier, TIndex i) -> const TFLDGroup& {
    return (isEarlier ? earlier : later).Get(i);
  };
  if (!PairSameNames(groups,
                     [&](bool e, TIndex i) -> const std::string& { return groupOf(e, i).Name; }))
    PairByKey(
        groups, [&](bool e, TIndex i) { return TKey(groupOf(e, i).Name, {}); }, false);
  PairByKey(
      groups, [&](bool e, TIndex i) { return TKey({}, groupOf(e, i).Text); }, true);
  // A group alike another holds a page of the same name or shares a line.
  PairByPlace(groups, [&](TIndex e, TIndex l) {
    const TFLDGroup& a = earlier.Get(e);
    const TFLDGroup& b = later.Get(l);
    std::unordered_set<std::string_view> names;
    for (TIndex i = 0; i < a.Items.Count(); ++i) names.insert(a.Items.Get(i).Name);
    for (TIndex i = 0; i < b.Items.Count(); ++i)
      if (names.count(b.Items.Get(i).Name) > 0) return true;
    return ShareALine(a.Text, b.Text);
  });

  const TFlatPages earlierPages(earlier);
  const TFlatPages laterPages(later);
  TPairing pages({.Earlier = static_cast<std::size_t>(earlierPages.Count()),
                  .Later = static_cast<std::size_t>(laterPages.Count())});
  const auto pageOf = [&](bool isEarlier, TIndex flat) -> const TFLDItem& {
    return isEarlier ? PageAt(earlier, earlierPages, flat) : PageAt(later, laterPages, flat);
  };

  // Runs pass over the pages of each pair of paired groups as a pairing of
  // their own, then copies what it paired into the flat pairing.
  const auto withinGroups = [&](const std::function<void(TPairing&, const std::vector<TIndex>&,
                                                         const std::vector<TIndex>&)>& pass) {
    for (TIndex g = 0; g < groups.EarlierCount(); ++g) {
      const TIndex lg = groups.At(g);
      if (lg < 0) continue;
      const std::vector<TIndex>& e = earlierPages.ofGroup[static_cast<std::size_t>(g)];
      const std::vector<TIndex>& l = laterPages.ofGroup[static_cast<std::size_t>(lg)];
      // A group's pages are consecutive in the flat list.
      const TIndex laterStart = l.empty() ? 0 : l.front();
      TPairing local({.Earlier = e.size(), .Later = l.size()});
      for (std::size_t j = 0; j < l.size(); ++j)
        local.taken[j] = pages.taken[static_cast<std::size_t>(l[j])];
      for (std::size_t i = 0; i < e.size(); ++i) {
        const TIndex paired = pages.At(e[i]);
        if (paired < 0) continue;
        if (paired >= laterStart && paired < laterStart + static_cast<TIndex>(l.size()))
          local.pairs[i] = paired - laterStart;
        else
          local.elsewhere[i] = true;
      }
      pass(local, e, l);
      for (std::size_t i = 0; i < e.size(); ++i)
        if (local.pairs[i] >= 0 && pages.At(e[i]) < 0)
          pages.Pair(e[i], l[static_cast<std::size_t>(local.pairs[i])]);
    }
  };

  withinGroups([&](TPairing& local, const std::vector<TIndex>& e, const std::vector<TIndex>& l) {
    const auto page = [&](bool isEarlier, TIndex i) -> const TFLDItem& {
      return pageOf(isEarlier, (isEarlier ? e : l)[static_cast<std::size_t>(i)]);
    };
    if (PairSameNames(local, [&](bool isEarlier, TIndex i) -> const std::string& {
          return page(isEarlier, i).Name;
        }))
      return;
    PairByKey(
        local, [&](bool isEarlier, TIndex i) { return TKey(page(isEarlier, i).Name, {}); }, false);
    PairByKey(
        local, [&](bool isEarlier, TIndex i) { return TKey({}, page(isEarlier, i).Text); }, true);
  });
  // Moved to another group: the same name and text, then the same text.
  PairByKey(
      pages,
      [&](bool isEarlier, TIndex i) {
        const TFLDItem& page = pageOf(isEarlier, i);
        return TKey(page.Name, page.Text);
      },
      false);
  PairByKey(
      pages, [&](bool isEarlier, TIndex i) { return TKey({}, pageOf(isEarlier, i).Text); }, true);
  withinGroups([&](TPairing& local, const std::vector<TIndex>& e, const std::vector<TIndex>& l) {
    PairByPlace(local, [&](TIndex i, TIndex j) {
      return ShareALine(pageOf(true, e[static_cast<std::size_t>(i)]).Text,
                        pageOf(false, l[static_cast<std::size_t>(j)]).Text);
    });
  });

  TOutlineMatch match;
  match.Groups.assign(static_cast<std::size_t>(later.Count()), -1);
  for (TIndex g = 0; g < groups.EarlierCount(); ++g)
    if (groups.At(g) >= 0) match.Groups[static_cast<std::size_t>(groups.At(g))] = g;
  match.Pages.resize(static_cast<std::size_t>(later.Count()));
  for (TIndex g = 0; g < later.Count(); ++g)
    match.Pages[static_cast<std::size_t>(g)].resize(
        static_cast<std::size_t>(later.Get(g).Items.Count()));
  for (TIndex e = 0; e < pages.EarlierCount(); ++e) {
    if (pages.At(e) < 0) continue;
    const TFlatPage to = laterPages.pages[static_cast<std::size_t>(pages.At(e))];
    const TFlatPage from = earlierPages.pages[static_cast<std::size_t>(e)];
    match.Pages[static_cast<std::size_t>(to.group)][static_cast<std::size_t>(to.item)] = {
        from.group, from.item};
  }
  return match;
}

}  // namespace folion
