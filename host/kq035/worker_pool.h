// Numbered tasks answered in forked worker processes, handed out one at a time over pipes so
// that fast workers take more. Each worker is told with its task the one it will be handed next,
// so that it can start to read for it; a worker left without work takes another's next task.
// Tasks may be added while the pool runs, from a result's listener (work found by an earlier
// task): each goes over the pipe with its input. A worker that dies fails only its current task;
// another takes its place. A worker that retires (its setup failed, or a task found its
// connection gone) hands its task back to the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kq::tool {

struct TaskResult {
  bool ok = false;
  std::string text;     // the answer, or what went wrong
  bool retire = false;  // the worker cannot go on: another one answers this task
};

// `input`: what the pool's feed gave with the task.
using TaskFunction = std::function<TaskResult(std::size_t task, std::string_view input)>;
// Runs in each new worker: prepares what its tasks need and answers the task function.
using WorkerSetup = std::function<TaskFunction()>;
// Called with each task's result as it comes in, in no particular order; the pool keeps none,
// so the listener may take its text.
using ResultListener = std::function<void(std::size_t task, TaskResult&& result)>;

// The tasks of a pool: their number so far (a result's listener may raise it) and each one's
// input, given the task that the same worker will most likely be handed after it (none when
// no task is left for it).
struct TaskFeed {
  std::function<std::size_t()> count;
  std::function<std::string(std::size_t task, std::optional<std::size_t> next)> input;
};

// Runs until every task known has been answered: at most `jobs` workers, started as there are
// tasks for them.
void run_in_workers(const TaskFeed& feed, int jobs, const WorkerSetup& setup,
                    const std::function<void(std::size_t done)>& progress, const ResultListener& on_result);
// A fixed number of tasks without input.
void run_in_workers(std::size_t task_count, int jobs, const WorkerSetup& setup,
                    const std::function<void(std::size_t done)>& progress, const ResultListener& on_result);

}  // namespace kq::tool
