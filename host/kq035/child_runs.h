// The web server's child runs, so that stopping the server ends them all at once.
#pragma once

#include <mutex>
#include <set>

namespace kq::tool {

class ToolProcess;

class ChildRuns {
 public:
  // Keeps the process known while it lives; one that comes after stop_all() is cancelled at once.
  class Entry {
   public:
    Entry(ChildRuns& runs, ToolProcess& process);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    ChildRuns& runs_;
    ToolProcess& process_;
  };

  // Cancels every child run, now and from now on.
  void stop_all();

 private:
  std::mutex mutex_;
  std::set<ToolProcess*> running_;
  bool stopped_ = false;
};

}  // namespace kq::tool
