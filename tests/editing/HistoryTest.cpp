#include <gtest/gtest.h>

#include <string>

#include "History.h"

namespace folion {
namespace {

// A step of one text edit holding size bytes; modifies as a text edit does
// unless it stands for a colour.
THistory::TStep Step(std::size_t size, bool modifies = true) {
  THistory::TStep step;
  TEdit edit;
  edit.Kind = modifies ? TEditKind::ekReplaceText : TEditKind::ekSetTag;
  edit.Bytes.assign(size, 'x');
  step.Edits.push_back(std::move(edit));
  step.Modifies = modifies;
  return step;
}

std::size_t SizeOfStep(std::size_t size) {
  const THistory::TStep step = Step(size);
  return THistory::SizeOf(step.Edits.front());
}

TEST(History, UndoneStepsGoWhenANewOneComes) {
  THistory history;
  EXPECT_FALSE(history.CanUndo());
  history.Push(Step(100));
  history.Push(Step(200));
  history.Push(Step(300));
  EXPECT_EQ(history.Bytes(), SizeOfStep(100) + SizeOfStep(200) + SizeOfStep(300));
  history.Undone();
  history.Undone();
  EXPECT_TRUE(history.CanRedo());
  EXPECT_FALSE(history.AtNewest());
  history.Push(Step(50));
  EXPECT_EQ(history.Count(), 2u);
  EXPECT_FALSE(history.CanRedo());
  EXPECT_TRUE(history.AtNewest());
  EXPECT_EQ(history.Bytes(), SizeOfStep(100) + SizeOfStep(50));
  EXPECT_EQ(history.Newest().Edits.front().Bytes.size(), 50u);
}

TEST(History, ModifiedFollowsTheSavedPoint) {
  // Each case: push steps (m: changes content, c: a colour), then a run of
  // u(ndo), r(edo), s(ave), n(ew content step), l(ose the saved point).
  const struct {
    const char* Name;
    const char* Run;
    bool Modified;
  } cases[] = {
      {"nothing yet", "", false},
      {"one change", "m", true},
      {"a colour only", "c", false},
      {"saved", "ms", false},
      {"changed after the save", "msm", true},
      {"colour after the save", "msc", false},
      {"undone back to the save", "msmu", false},
      {"undone past the save", "msu", true},
      {"undone past the save, redone", "msur", false},
      {"the saved state's redo is gone", "msun", true},
      {"and undoing further does not find it", "msunu", true},
      {"the saved point lost", "msl", true},
      {"the saved point lost, all undone", "mslu", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    THistory history;
    for (const char* op = c.Run; *op != '\0'; ++op) {
      switch (*op) {
        case 'm':
        case 'n':
          history.Push(Step(10));
          break;
        case 'c':
          history.Push(Step(10, false));
          break;
        case 'u':
          ASSERT_TRUE(history.CanUndo());
          history.Undone();
          break;
        case 'r':
          ASSERT_TRUE(history.CanRedo());
          history.Redone();
          break;
        case 's':
          history.MarkSaved();
          break;
        case 'l':
          history.LoseSavedPoint();
          break;
      }
    }
    EXPECT_EQ(history.Modified(), c.Modified);
  }
}

TEST(History, TheOldestStepsGoBeyondTheLimit) {
  THistory history;
  const std::size_t step = SizeOfStep(1000);
  history.SetLimit(3 * step);
  history.Push(Step(1000));
  history.MarkSaved();
  history.Push(Step(1000));
  history.Push(Step(1000));
  history.Push(Step(1000));
  EXPECT_EQ(history.Count(), 3u);
  EXPECT_EQ(history.Bytes(), 3 * step);
  // The saved state is still the start of what is left.
  while (history.CanUndo()) history.Undone();
  EXPECT_FALSE(history.Modified());
  while (history.CanRedo()) history.Redone();
  // One more: the saved state goes with the oldest step.
  history.Push(Step(1000));
  while (history.CanUndo()) history.Undone();
  EXPECT_EQ(history.Count(), 3u);
  EXPECT_TRUE(history.Modified());
}

TEST(History, TheNewestStepStaysHoweverLarge) {
  THistory history;
  history.Push(Step(10));
  history.Push(Step(10));
  history.SetLimit(SizeOfStep(10) * 2);
  EXPECT_EQ(history.Count(), 2u);
  // Growing the newest step past the limit drops the older one, never it.
  THistory::TStep& newest = history.Newest();
  const std::size_t before = THistory::SizeOf(newest.Edits.front());
  newest.Edits.front().Bytes.assign(5000, 'y');
  history.Grown(before, THistory::SizeOf(newest.Edits.front()));
  EXPECT_EQ(history.Count(), 1u);
  EXPECT_EQ(history.Newest().Edits.front().Bytes.size(), 5000u);
  EXPECT_EQ(history.Bytes(), THistory::SizeOf(history.Newest().Edits.front()));
  history.SetLimit(1);
  EXPECT_EQ(history.Count(), 1u);
  history.Clear();
  EXPECT_EQ(history.Bytes(), 0u);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.Modified());
}

}  // namespace
}  // namespace folion
