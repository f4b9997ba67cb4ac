// The compression worker: every job runs before wait_idle returns, a full
// queue makes the caller run the job itself, and a job's failure comes out
// on the caller's side.
#include "xlsx/deflate_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "run_error.h"

namespace {

TEST(DeflateWorker, EveryJobRunsBeforeIdle) {
  xlsx::deflate_worker worker;
  std::atomic<int> done{0};
  for (int i = 0; i < 1000; ++i) worker.submit([&] { ++done; });
  worker.wait_idle();
  EXPECT_EQ(done.load(), 1000);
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
  xlsx::deflate_worker worker;
  gate g;
  worker.submit([&] { g.wait(); });
  g.wait_entered();  // the worker is busy, the queue empty
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> on_caller{0};
  std::atomic<int> elsewhere{0};
  for (std::size_t i = 0; i < xlsx::deflate_worker::max_queued + 3; ++i) {
    worker.submit([&] { ++(std::this_thread::get_id() == caller ? on_caller : elsewhere); });
  }
  // The queue took max_queued jobs; the rest ran at once, here.
  EXPECT_EQ(on_caller.load(), 3);
  g.open();
  worker.wait_idle();
  EXPECT_EQ(elsewhere.load(), static_cast<int>(xlsx::deflate_worker::max_queued));
}

TEST(DeflateWorker, FailureComesOutOnTheCallersSide) {
  xlsx::deflate_worker worker;
  std::atomic<int> after{0};
  gate g;
  worker.submit([&] { g.wait(); });
  g.wait_entered();
  worker.submit([] { throw run_error("zlib failed"); });
  worker.submit([&] { ++after; });  // dropped once the failure is known
  g.open();
  try {
    worker.wait_idle();
    ADD_FAILURE() << "wait_idle did not throw";
  } catch (const run_error& e) {
    EXPECT_STREQ(e.what(), "zlib failed");
  }
  EXPECT_THROW(worker.submit([] {}), run_error);
  EXPECT_EQ(after.load(), 0);
}

TEST(DeflateWorker, BuffersAreReused) {
  xlsx::deflate_worker worker;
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
