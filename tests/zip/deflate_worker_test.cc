// The compression worker: every job runs before wait_idle returns, on as
// many threads as it has, a full queue makes the caller run the job itself,
// and a job's failure comes out on the caller's side once no job runs.
#include "zip/deflate_worker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "error_text.h"
#include "run_error.h"
#include "zip/processors.h"

namespace {

TEST(DeflateWorker, EveryJobRunsBeforeIdle) {
  for (std::size_t threads :
       {std::size_t{0}, std::size_t{1}, std::size_t{2}, package::deflate_worker::max_threads}) {
    SCOPED_TRACE(threads);
    package::deflate_worker worker(threads);
    std::atomic<int> done{0};
    for (int i = 0; i < 1000; ++i) worker.submit([&] { ++done; });
    worker.wait_idle();
    EXPECT_EQ(done.load(), 1000);
  }
  // None on one processor: the caller compresses alone.
  const std::size_t by_default = package::deflate_worker::default_threads();
  EXPECT_EQ(by_default, std::min(package::usable_processors() - 1, package::deflate_worker::max_threads));
}

// Each thread takes a job while the others still run theirs: jobs that can
// only end once all of them have started do end.
TEST(DeflateWorker, ThreadsRunJobsTogether) {
  constexpr std::size_t threads = 3;
  package::deflate_worker worker(threads);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t started = 0;
  std::atomic<int> finished{0};
  for (std::size_t i = 0; i < threads; ++i) {
    worker.submit([&] {
      std::unique_lock lock(mutex);
      ++started;
      changed.notify_all();
      if (changed.wait_for(lock, std::chrono::seconds(30), [&] { return started == threads; })) ++finished;
    });
  }
  worker.wait_idle();
  EXPECT_EQ(finished.load(), static_cast<int>(threads));
}

// A gate that holds the worker in its first job until opened.
class gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  void wait_entered() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
};

TEST(DeflateWorker, FullQueueRunsTheJobOnTheCaller) {
  package::deflate_worker worker(1);
  gate g;
  worker.submit([&] { g.wait(); });
  g.wait_entered();  // the worker is busy, the queue empty
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> on_caller{0};
  std::atomic<int> elsewhere{0};
  for (std::size_t i = 0; i < package::deflate_worker::max_queued + 3; ++i) {
    worker.submit([&] { ++(std::this_thread::get_id() == caller ? on_caller : elsewhere); });
  }
  // The queue took max_queued jobs; the rest ran at once, here.
  EXPECT_EQ(on_caller.load(), 3);
  EXPECT_EQ(elsewhere.load(), 0);
  g.open();
  worker.wait_idle();
  EXPECT_EQ(on_caller.load() + elsewhere.load(),
            static_cast<int>(package::deflate_worker::max_queued + 3));
}

// While the threads are busy, wait_idle() runs the queued jobs itself: here
// the worker's one thread is held until the last queued job opens the gate,
// which only the caller can then run. Should the caller only wait, the
// watchdog opens the gate after a few seconds and the jobs run elsewhere.
TEST(DeflateWorker, WaitRunsTheQueuedJobsOnTheCaller) {
  package::deflate_worker worker(1);
  gate g;
  worker.submit([&] { g.wait(); });
  g.wait_entered();
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> on_caller{0};
  std::atomic<int> elsewhere{0};
  const auto count = [&] { ++(std::this_thread::get_id() == caller ? on_caller : elsewhere); };
  worker.submit(count);
  worker.submit(count);
  worker.submit([&] {
    count();
    g.open();
  });
  std::atomic<bool> waited{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 500 && !waited; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    g.open();
  });
  worker.wait_idle();
  waited = true;
  watchdog.join();
  EXPECT_EQ(on_caller.load(), 3);
  EXPECT_EQ(elsewhere.load(), 0);
}

TEST(DeflateWorker, FailureComesOutOnTheCallersSide) {
  package::deflate_worker worker(1);
  std::atomic<int> after{0};
  gate g;
  worker.submit([&] { g.wait(); });
  g.wait_entered();
  worker.submit([] { throw run_error("zlib failed"); });
  worker.submit([&] { ++after; });  // dropped once the failure is known
  // The wait runs the failing job while the thread is still held, and the
  // failure drops the job after it.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    g.open();
  });
  EXPECT_EQ(test_support::error_text([&] { worker.wait_idle(); }), "zlib failed");
  opener.join();
  EXPECT_THROW(worker.submit([] {}), run_error);
  EXPECT_EQ(after.load(), 0);
}

// With several threads, the failure comes out only once the jobs still
// running have ended: none of them outlives the wait.
TEST(DeflateWorker, FailureWaitsForTheRunningJobs) {
  package::deflate_worker worker(2);
  gate g;
  std::atomic<bool> slow_ended{false};
  worker.submit([&] {
    g.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    slow_ended = true;
  });
  g.wait_entered();
  worker.submit([] { throw run_error("zlib failed"); });
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    g.open();
  });
  EXPECT_EQ(test_support::error_text([&] { worker.wait_idle(); }), "zlib failed");
  EXPECT_TRUE(slow_ended.load());
  opener.join();
}

// The virtual memory of this process, from /proc/self/status.
std::uint64_t address_space_in_use() {
  std::ifstream status("/proc/self/status");
  std::string key;
  std::uint64_t kilobytes = 0;
  while (status >> key) {
    if (key == "VmSize:") {
      status >> kilobytes;
      break;
    }
  }
  return kilobytes * 1024;
}

// A child process whose address space leaves no room for a thread's stack
// constructs a worker: a run_error says what failed, and the child's signal
// mask is as it was, so an interrupt still reaches it.
TEST(DeflateWorker, ThreadThatCannotStartIsARunError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under a memory limit";
#endif
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int code = 1;
    // Room for less than one thread's stack more (the worker's are 1 MiB).
    // The stacks of earlier threads are kept for reuse, at most 40 MiB of
    // them: a worker of a hundred threads must make new ones.
    const std::uint64_t in_use = address_space_in_use();
    const rlimit limit{in_use + (256 << 10), in_use + (256 << 10)};
    if (in_use != 0 && setrlimit(RLIMIT_AS, &limit) == 0) {
      try {
        package::deflate_worker worker(100);
        code = 2;  // the threads started after all
      } catch (const run_error& e) {
        const std::string message = e.what();
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        const bool prefix =
            message.rfind("cannot start the thread that compresses the workbook: ", 0) == 0;
        code = prefix && !sigismember(&mask, SIGINT) ? 0 : 3;
      } catch (...) {
        code = 4;
      }
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(DeflateWorker, BuffersAreReused) {
  package::deflate_worker worker;
  std::string buffer;
  buffer.reserve(1000);
  const char* storage = buffer.data();
  worker.give_back(std::move(buffer));
  std::string again = worker.take_buffer();
  EXPECT_TRUE(again.empty());
  EXPECT_EQ(again.data(), storage);
  EXPECT_TRUE(worker.take_buffer().empty());
}

}  // namespace
