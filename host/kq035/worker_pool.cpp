#include "host/kq035/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include <fmt/format.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "host/kq035/file_descriptor.h"
#include "host/kq035/tool_error.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

struct Worker {
  pid_t pid = -1;
  FileDescriptor tasks, results;
  std::optional<std::uint32_t> current;
  std::optional<std::uint32_t> next;  // told with the current task: the one it is handed after it
  std::size_t completed = 0;
};

// A result on the pipe: task number, outcome, text length, text.
struct FrameHead {
  std::uint32_t task;
  std::uint32_t outcome;
  std::uint32_t length;
};

enum Outcome : std::uint32_t { failed = 0, answered = 1, retired = 2 };

// A task's result (some 900 KB for 256 employees of a month) fits the result pipe whole where the
// system allows it, so that its worker goes on without waiting for the report to read it.
constexpr int result_pipe_bytes = 1 << 20;

bool write_result(int fd, std::uint32_t task, const TaskResult& result) {
  const std::uint32_t outcome = result.retire ? retired : result.ok ? answered : failed;
  const FrameHead head{task, outcome, static_cast<std::uint32_t>(result.text.size())};
  return write_exactly(fd, &head, sizeof head) && write_exactly(fd, result.text.data(), result.text.size());
}

// A task on the pipe: task number, input length, input.
bool write_task(int fd, std::uint32_t task, const std::string& input) {
  const std::uint32_t head[2] = {task, static_cast<std::uint32_t>(input.size())};
  return write_exactly(fd, head, sizeof head) && write_exactly(fd, input.data(), input.size());
}

bool read_task(int fd, std::uint32_t& task, std::string& input) {
  std::uint32_t head[2] = {0, 0};
  if (!read_exactly(fd, head, sizeof head)) return false;
  task = head[0];
  input.resize(head[1]);
  return read_exactly(fd, input.data(), input.size());
}

TaskResult answer_task(const TaskFunction& function, std::size_t task, std::string_view input) {
  try {
    return function(task, input);
  } catch (const std::exception& error) {
    return {false, error.what()};
  }
}

// A worker whose setup failed (its connection, most often) retires at its first task.
void serve_tasks(int tasks, int results, const WorkerSetup& setup) {
  TaskFunction function;
  std::string setup_error;
  try {
    function = setup();
  } catch (const std::exception& error) {
    setup_error = error.what();
  }
  std::uint32_t task = 0;
  std::string input;
  while (read_task(tasks, task, input)) {
    const TaskResult result = function ? answer_task(function, task, input) : TaskResult{false, setup_error, true};
    if (!write_result(results, task, result) || result.retire) break;
  }
}

// A worker ends with _exit, which skips the leak checker's exit hook: sanitizer builds check here.
[[noreturn]] void end_worker() {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  _exit(0);
}

std::string ending_of(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return "the worker process ended";
  if (WIFSIGNALED(status)) return fmt::format("the worker process was killed by signal {}", WTERMSIG(status));
  return fmt::format("the worker process ended with status {}", WEXITSTATUS(status));
}

class Pool {
 public:
  Pool(const TaskFeed& feed, int jobs, const WorkerSetup& setup, const ResultListener& on_result)
      : feed_(feed), setup_(setup), on_result_(on_result), jobs_(static_cast<std::size_t>(std::max(jobs, 1))) {}

  void run(const std::function<void(std::size_t)>& progress) {
    // Workers are kept by reference while their results are taken: the vector never moves them.
    workers_.reserve(jobs_);
    start_workers_for_waiting_tasks();
    while (std::any_of(workers_.begin(), workers_.end(), [](const Worker& w) { return w.pid > 0; })) {
      wait_for_results(progress);
    }
  }

 private:
  void start(Worker& worker) {
    Pipe tasks = make_pipe(), results = make_pipe();
    fcntl(results.write_end.get(), F_SETPIPE_SZ, result_pipe_bytes);  // else the pipe's own size
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw ToolError(report::tr("cannot start a worker process"));
    if (pid == 0) {
      for (Worker& other : workers_) {
        other.tasks.reset();
        other.results.reset();
      }
      tasks.write_end.reset();
      results.read_end.reset();
      serve_tasks(tasks.read_end.get(), results.write_end.get(), setup_);
      end_worker();
    }
    worker = Worker{pid, std::move(tasks.write_end), std::move(results.read_end), std::nullopt, std::nullopt};
    hand_out(worker);
  }

  bool tasks_left() const {
    return !handed_back_.empty() || next_ < feed_.count() ||
           std::any_of(workers_.begin(), workers_.end(), [](const Worker& w) { return w.next.has_value(); });
  }

  // Up to the pool's number, a new worker for each task that no idle worker can take.
  void start_workers_for_waiting_tasks() {
    while (workers_.size() < jobs_ && tasks_left() && idle_worker() == nullptr) start(workers_.emplace_back());
  }

  // The tasks a result has added go to the workers waiting, then to new ones.
  void hand_out_new_tasks() {
    for (Worker* idle = idle_worker(); idle != nullptr && tasks_left(); idle = idle_worker()) hand_out(*idle);
    start_workers_for_waiting_tasks();
  }

  bool any_task_running() const {
    return std::any_of(workers_.begin(), workers_.end(), [](const Worker& w) { return w.pid > 0 && w.current; });
  }

  // With nothing left to hand out, a worker waits while others still run a task, which they may
  // hand back; once none runs, every waiting worker is let go.
  void hand_out(Worker& worker) {
    if (!tasks_left()) {
      if (!any_task_running()) let_idle_workers_go();
      return;
    }
    worker.current = std::exchange(worker.next, std::nullopt);
    if (!worker.current) worker.current = any_task();
    worker.next = unpromised_task();
    write_task(worker.tasks.get(), *worker.current, feed_.input(*worker.current, worker.next));
  }

  // A task handed back, or the next one not yet handed out; none when there is neither.
  std::optional<std::uint32_t> unpromised_task() {
    if (!handed_back_.empty()) {
      const std::uint32_t task = handed_back_.back();
      handed_back_.pop_back();
      return task;
    }
    if (next_ < feed_.count()) return static_cast<std::uint32_t>(next_++);
    return std::nullopt;
  }

  // An unpromised task, or else one that another worker was told comes next for it.
  std::optional<std::uint32_t> any_task() {
    if (const std::optional<std::uint32_t> task = unpromised_task()) return task;
    for (Worker& other : workers_) {
      if (other.next) return std::exchange(other.next, std::nullopt);
    }
    return std::nullopt;
  }

  // A worker that goes leaves the task it was promised to the others.
  void release_promise(Worker& worker) {
    if (worker.next) handed_back_.push_back(*std::exchange(worker.next, std::nullopt));
  }

  void let_idle_workers_go() {
    for (Worker& worker : workers_) {
      if (worker.pid > 0 && !worker.current) worker.tasks.reset();
    }
  }

  Worker* idle_worker() {
    for (Worker& worker : workers_) {
      if (worker.pid > 0 && worker.tasks.open() && !worker.current) return &worker;
    }
    return nullptr;
  }

  void wait_for_results(const std::function<void(std::size_t)>& progress) {
    std::vector<pollfd> polled;
    for (const Worker& worker : workers_) polled.push_back({worker.pid > 0 ? worker.results.get() : -1, POLLIN, 0});
    if (poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) return;
      throw ToolError(report::tr("cannot wait for the worker processes"));
    }
    // Workers started while taking these results wait for the next poll.
    for (std::size_t i = 0; i < polled.size(); ++i) {
      if (polled[i].revents != 0) receive(workers_[i], progress);
    }
  }

  void receive(Worker& worker, const std::function<void(std::size_t)>& progress) {
    FrameHead head{};
    std::string text;
    const bool got = read_exactly(worker.results.get(), &head, sizeof head) &&
                     (text.resize(head.length), read_exactly(worker.results.get(), text.data(), text.size()));
    if (!got || !worker.current || head.task != *worker.current) return retire(worker, progress);
    if (head.outcome == retired) return hand_back(worker, std::move(text), progress);
    worker.current.reset();
    ++worker.completed;
    // The worker goes on with its next task while this result is taken; with none left, it
    // waits for what the result may add.
    const bool handed_first = tasks_left();
    if (handed_first) hand_out(worker);
    finished(head.task, {head.outcome == answered, std::move(text)}, progress);
    if (!handed_first) hand_out(worker);
    hand_out_new_tasks();
  }

  // The worker cannot go on (its connection failed): its task goes to the others. When none is
  // left, a new worker takes over if this one had got on; if it never had, the rest fail.
  void hand_back(Worker& worker, std::string reason, const std::function<void(std::size_t)>& progress) {
    release_promise(worker);
    handed_back_.push_back(*worker.current);
    worker.current.reset();
    const std::size_t completed = worker.completed;
    worker.tasks.reset();
    worker.results.reset();
    ending_of(worker.pid);
    worker.pid = -1;
    if (Worker* idle = idle_worker()) return hand_out(*idle);
    const bool others = std::any_of(workers_.begin(), workers_.end(), [](const Worker& w) { return w.pid > 0 && w.tasks.open(); });
    if (others) return;
    if (completed != 0) return start(worker);
    for (std::optional<std::uint32_t> task = any_task(); task; task = any_task()) finished(*task, {false, reason}, progress);
  }

  // The worker has gone: its current task fails, and a new worker takes over the rest.
  void retire(Worker& worker, const std::function<void(std::size_t)>& progress) {
    release_promise(worker);
    worker.tasks.reset();
    worker.results.reset();
    const std::string ending = ending_of(worker.pid);
    worker.pid = -1;
    if (worker.current) {
      const std::uint32_t task = *worker.current;
      worker.current.reset();
      finished(task, {false, ending}, progress);
    }
    if (tasks_left()) start(worker);
    hand_out_new_tasks();
    if (!tasks_left() && !any_task_running()) let_idle_workers_go();
  }

  void finished(std::size_t task, TaskResult&& result, const std::function<void(std::size_t)>& progress) {
    on_result_(task, std::move(result));
    progress(++done_);
  }

  const TaskFeed& feed_;
  const WorkerSetup& setup_;
  const ResultListener& on_result_;
  std::size_t jobs_;
  std::vector<Worker> workers_;
  std::vector<std::uint32_t> handed_back_;
  std::size_t next_ = 0, done_ = 0;
};

// SIGPIPE ignored while it lives: a worker that has died is noticed on its result pipe.
class IgnoreBrokenPipes {
 public:
  IgnoreBrokenPipes() { sigaction(SIGPIPE, &ignore_, &saved_); }
  ~IgnoreBrokenPipes() { sigaction(SIGPIPE, &saved_, nullptr); }
  IgnoreBrokenPipes(const IgnoreBrokenPipes&) = delete;
  IgnoreBrokenPipes& operator=(const IgnoreBrokenPipes&) = delete;

 private:
  struct sigaction ignore_ = [] {
    struct sigaction action{};
    action.sa_handler = SIG_IGN;
    return action;
  }();
  struct sigaction saved_{};
};

}  // namespace

void run_in_workers(const TaskFeed& feed, int jobs, const WorkerSetup& setup,
                    const std::function<void(std::size_t)>& progress, const ResultListener& on_result) {
  if (feed.count() == 0) return;
  const IgnoreBrokenPipes ignore;
  Pool(feed, jobs, setup, on_result).run(progress);
}

void run_in_workers(std::size_t task_count, int jobs, const WorkerSetup& setup,
                    const std::function<void(std::size_t)>& progress, const ResultListener& on_result) {
  const TaskFeed fixed{[task_count] { return task_count; }, [](std::size_t, std::optional<std::size_t>) { return std::string(); }};
  run_in_workers(fixed, jobs, setup, progress, on_result);
}

}  // namespace kq::tool
