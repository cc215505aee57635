#include "host/kq035/child_runs.h"

#include "host/kq035/tool_process.h"

namespace kq::tool {

ChildRuns::Entry::Entry(ChildRuns& runs, ToolProcess& process) : runs_(runs), process_(process) {
  const std::lock_guard lock(runs_.mutex_);
  runs_.running_.insert(&process_);
  if (runs_.stopped_) process_.cancel();
}

ChildRuns::Entry::~Entry() {
  const std::lock_guard lock(runs_.mutex_);
  runs_.running_.erase(&process_);
}

void ChildRuns::stop_all() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  for (ToolProcess* process : running_) process->cancel();
}

}  // namespace kq::tool
