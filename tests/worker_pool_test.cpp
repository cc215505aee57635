// The month report's worker pool: a worker that retires (its connection failed at the start or
// during a task) hands its tasks to the others, and every task is answered once; and the
// progress bar's line fits the terminal.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>

#include "host/kq035/progress_bar.h"
#include "host/kq035/worker_pool.h"

namespace {

using kq::tool::TaskFunction;
using kq::tool::TaskResult;

// Counters that forked workers share with the test.
class SharedCounters {
 public:
  explicit SharedCounters(std::size_t count)
      : size_(count * sizeof(std::atomic<int>)),
        memory_(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)) {
    for (std::size_t i = 0; i < count; ++i) new (static_cast<std::atomic<int>*>(memory_) + i) std::atomic<int>(0);
  }
  ~SharedCounters() { munmap(memory_, size_); }
  SharedCounters(const SharedCounters&) = delete;
  SharedCounters& operator=(const SharedCounters&) = delete;
  // The counter's value before this call.
  int next(std::size_t counter = 0) { return (static_cast<std::atomic<int>*>(memory_) + counter)->fetch_add(1); }

 private:
  std::size_t size_;
  void* memory_;
};

TaskFunction echo_task() {
  return [](std::size_t task, std::string_view) { return TaskResult{true, std::to_string(task)}; };
}

std::vector<TaskResult> run(std::size_t tasks, int jobs, const kq::tool::WorkerSetup& setup) {
  std::size_t last = 0, told = 0;
  std::vector<TaskResult> results(tasks);
  kq::tool::run_in_workers(tasks, jobs, setup, [&last](std::size_t done) { last = done; },
                           [&](std::size_t task, const TaskResult& result) {
                             results.at(task) = result;
                             ++told;
                           });
  EXPECT_EQ(last, tasks);
  EXPECT_EQ(told, tasks);
  return results;
}

void expect_all_answered(const std::vector<TaskResult>& results) {
  for (std::size_t task = 0; task < results.size(); ++task) {
    EXPECT_TRUE(results[task].ok) << task << ": " << results[task].text;
    EXPECT_EQ(results[task].text, std::to_string(task));
  }
}

TEST(WorkerPoolTest, WorkersWhoseSetupFailsHandTheirTasksToOthers) {
  SharedCounters setups(1);
  const auto results = run(40, 4, [&setups]() -> TaskFunction {
    if (setups.next() < 3) throw std::runtime_error("cannot connect: Too many connections");
    return echo_task();
  });
  expect_all_answered(results);
}

// The setup that fails comes last, after the other worker has answered every other task and has
// nothing left to do: the task handed back still goes to it.
TEST(WorkerPoolTest, ASetupThatFailsLateHandsItsTaskToAWorkerWithNothingLeft) {
  SharedCounters setups(1);
  const auto results = run(6, 2, [&setups]() -> TaskFunction {
    if (setups.next() == 0) {
      usleep(300 * 1000);
      throw std::runtime_error("cannot connect: Too many connections");
    }
    return echo_task();
  });
  expect_all_answered(results);
}

TEST(WorkerPoolTest, WhenEveryWorkerFailsItsSetupEveryTaskFailsWithTheReason) {
  const auto results = run(10, 3, []() -> TaskFunction { throw std::runtime_error("cannot connect: refused"); });
  for (const TaskResult& result : results) {
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, "cannot connect: refused");
  }
}

// Workers that lose their connection at some tasks hand them back; when none is left, a new one
// takes over, and each task given back is answered by another worker.
TEST(WorkerPoolTest, WorkerThatLosesItsConnectionIsReplaced) {
  for (const int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    SharedCounters tries(20);
    const auto results = run(20, jobs, [&tries]() -> TaskFunction {
      return [&tries](std::size_t task, std::string_view) {
        if (task % 7 == 5 && tries.next(task) == 0) return TaskResult{false, "connection lost", true};
        return TaskResult{true, std::to_string(task)};
      };
    });
    expect_all_answered(results);
  }
}

// A result may add tasks: the workers waiting take them, new workers start up to the number
// asked, and each task reaches its worker with its own input.
TEST(WorkerPoolTest, TasksAddedByAResultGoToMoreWorkersWithTheirInput) {
  std::vector<std::string> inputs{"first"};
  std::vector<TaskResult> results;
  const kq::tool::TaskFeed feed{[&inputs] { return inputs.size(); }, [&inputs](std::size_t task, std::optional<std::size_t>) { return inputs.at(task); }};
  const kq::tool::WorkerSetup setup = []() -> TaskFunction {
    return [](std::size_t, std::string_view input) {
      usleep(20 * 1000);
      return TaskResult{true, std::string(input) + " " + std::to_string(getpid())};
    };
  };
  kq::tool::run_in_workers(feed, 4, setup, [](std::size_t) {}, [&](std::size_t task, const TaskResult& result) {
    if (task == 0) {
      for (int i = 1; i <= 12; ++i) inputs.push_back("task " + std::to_string(i));
    }
    results.resize(inputs.size());
    results.at(task) = result;
  });
  ASSERT_EQ(results.size(), 13u);
  std::set<std::string> workers;
  for (std::size_t task = 0; task < results.size(); ++task) {
    EXPECT_TRUE(results[task].ok);
    EXPECT_EQ(results[task].text.rfind(inputs[task] + " ", 0), 0u) << results[task].text;
    workers.insert(results[task].text.substr(results[task].text.rfind(' ') + 1));
  }
  EXPECT_EQ(workers.size(), 4u);
}

// Each task's input names the task its worker is handed next; a worker left without work takes
// another's, so a worker's next task is the one it was told or one that no other worker runs.
TEST(WorkerPoolTest, AWorkerIsToldItsNextTaskOrItGoesToAnother) {
  for (const int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    constexpr std::size_t count = 40;
    std::vector<std::optional<std::size_t>> told(count);
    const kq::tool::TaskFeed feed{[] { return count; }, [&told](std::size_t task, std::optional<std::size_t> next) {
                                    told.at(task) = next;
                                    return std::string();
                                  }};
    const kq::tool::WorkerSetup setup = []() -> TaskFunction {
      return [](std::size_t task, std::string_view) {
        usleep(static_cast<useconds_t>(1000 * (task % 3)));
        return TaskResult{true, std::to_string(getpid())};
      };
    };
    std::vector<std::size_t> order;
    std::vector<std::string> worker_of(count);
    kq::tool::run_in_workers(feed, jobs, setup, [](std::size_t) {}, [&](std::size_t task, const TaskResult& result) {
      order.push_back(task);
      worker_of.at(task) = result.text;
    });
    ASSERT_EQ(std::set<std::size_t>(order.begin(), order.end()).size(), count);
    std::size_t kept = 0;
    for (std::size_t a = 0; a < order.size(); ++a) {
      const std::optional<std::size_t> next = told[order[a]];
      if (!next) continue;
      ASSERT_LT(*next, count);
      if (worker_of[*next] == worker_of[order[a]]) {
        ++kept;
        continue;
      }
      // Taken by another worker that had nothing left: only where there are others.
      EXPECT_GT(jobs, 1) << order[a] << " told " << *next;
    }
    if (jobs == 1) {
      EXPECT_EQ(order, [] {
        std::vector<std::size_t> all(count);
        std::iota(all.begin(), all.end(), 0);
        return all;
      }());
      EXPECT_EQ(kept, count - 1);
      EXPECT_EQ(told.back(), std::nullopt);
    } else {
      EXPECT_GT(kept, count / 2);
    }
  }
}

TEST(ProgressBarTest, LineFitsTheTerminal) {
  for (const std::size_t columns : {1u, 5u, 20u, 40u, 80u, 300u}) {
    SCOPED_TRACE(columns);
    const std::string line = kq::tool::progress_line(256, 1000, 64.0, columns);
    EXPECT_LT(line.size(), columns);
    if (columns >= 60) {
      EXPECT_EQ(line.front(), '[');
      EXPECT_NE(line.find("] 256 of 1,000 employees  4.0/s  3:06 left"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(kq::tool::progress_line(0, 48, 0, 40), "[" + std::string(12, ' ') + "] 0 of 48 employees  0.0/s");
}

TEST(ProgressBarTest, GroupsThousands) {
  for (const auto& [number, text] : std::vector<std::pair<std::size_t, std::string>>{
           {0, "0"}, {999, "999"}, {1000, "1,000"}, {65536, "65,536"}, {1234567, "1,234,567"}}) {
    EXPECT_EQ(kq::tool::grouped_number(number), text);
  }
}

}  // namespace
