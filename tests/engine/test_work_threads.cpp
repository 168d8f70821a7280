// The engine's thread team: every piece of every work done exactly once,
// on as many threads as asked, and a work started only once the one before
// it is done everywhere, however the pieces fall between the threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/WorkThreads.h"

namespace glyphmill {
namespace {

struct Team {
  int count;
  int threads;
  int piece;
};

constexpr Team kTeams[] = {{1000, 1, 40}, {1000, 15, 40}, {1000, 16, 7}, {25, 3, 1},
                           {7, 16, 2},    {1, 4, 40},     {0, 4, 40}};

TEST(WorkThreads, ShareRunsEachWorkOverEveryPieceAfterTheWorkBefore) {
  for (const Team& team : kTeams) {
    SCOPED_TRACE(testing::Message() << team.count << " over " << team.threads << " in "
                                    << team.piece);
    std::vector<std::atomic<int>> first(static_cast<std::size_t>(team.count));
    std::vector<std::atomic<int>> second(static_cast<std::size_t>(team.count));
    std::atomic<int> firstDone{0};
    std::atomic<int> early{0};
    std::atomic<int> states{0};
    std::mutex seen;
    std::set<std::thread::id> ids;
    Share(
        team.count, team.threads, team.piece, [&] { return ++states; },
        [&](int&, int from, int to) {
          // The first piece taken last of all: the others come to the
          // second work while it is still under way.
          if (from == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          for (int i = from; i < to; ++i) {
            ++first[static_cast<std::size_t>(i)];
          }
          firstDone += to - from;
          const std::lock_guard lock(seen);
          ids.insert(std::this_thread::get_id());
        },
        [&](int& state, int from, int to) {
          EXPECT_GE(state, 1);
          if (firstDone.load() != team.count) {
            ++early;
          }
          for (int i = from; i < to; ++i) {
            ++second[static_cast<std::size_t>(i)];
          }
        });
    for (int i = 0; i < team.count; ++i) {
      ASSERT_EQ(first[static_cast<std::size_t>(i)], 1) << i;
      ASSERT_EQ(second[static_cast<std::size_t>(i)], 1) << i;
    }
    EXPECT_EQ(early, 0);
    const int pieces = (team.count + team.piece - 1) / team.piece;
    EXPECT_EQ(states, std::max(1, std::min(team.threads, pieces)));
    EXPECT_LE(static_cast<int>(ids.size()), states.load());
  }
}

TEST(WorkThreads, SplitCoversEveryIndexOnceOnSeparateThreads) {
  for (const Team& team : kTeams) {
    SCOPED_TRACE(testing::Message() << team.count << " over " << team.threads);
    std::vector<std::atomic<int>> done(static_cast<std::size_t>(team.count));
    std::mutex seen;
    std::set<std::thread::id> ids;
    Split(team.count, team.threads, [&](int from, int to) {
      for (int i = from; i < to; ++i) {
        ++done[static_cast<std::size_t>(i)];
      }
      const std::lock_guard lock(seen);
      ids.insert(std::this_thread::get_id());
    });
    for (int i = 0; i < team.count; ++i) {
      ASSERT_EQ(done[static_cast<std::size_t>(i)], 1) << i;
    }
    // Each share on a thread of its own: 1000 over 15 is 15 shares of 67.
    if (team.count == 1000 && team.threads == 15) {
      EXPECT_EQ(ids.size(), 15u);
    }
  }
}

// The helpers' own stacks hold what the engine's work puts there, a
// sanitised build's larger frames included.
TEST(WorkThreads, HelpersHaveRoomOnTheirStacks) {
  std::atomic<long> sum{0};
  OnThreads(4, [&](int t) {
    volatile unsigned char scratch[256 * 1024];
    for (std::size_t i = 0; i < sizeof scratch; i += 512) {
      scratch[i] = static_cast<unsigned char>(t + 1);
    }
    long own = 0;
    for (std::size_t i = 0; i < sizeof scratch; i += 512) {
      own += scratch[i];
    }
    sum += own;
  });
  EXPECT_EQ(sum, 512L * (1 + 2 + 3 + 4));
}

}  // namespace
}  // namespace glyphmill
