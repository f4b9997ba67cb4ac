#include "zip/deflate_worker.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "run_error.h"
#include "zip/processors.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace package {

#ifndef _WIN32
namespace {

// A job needs little stack, the codecs keeping their state on the heap; at
// the system's default of 8 MiB, eight threads would reserve 64 MiB of
// address space, which a process limited to that could not start.
constexpr std::size_t thread_stack_size = 1 << 20;

}  // namespace
#endif

std::size_t deflate_worker::default_threads() {
  return std::min(usable_processors() - 1, max_threads);
}

deflate_worker::deflate_worker(std::size_t threads) {
#ifndef _WIN32
  // The threads inherit a mask that blocks every signal, so an interrupt is
  // always handled on the thread that owns the save and its temporary file.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
#endif
  try {
    threads_.reserve(threads);
    while (threads_.size() < threads) start_thread();
  } catch (const std::system_error& e) {
#ifndef _WIN32
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
#endif
    stop_threads();
    throw run_error(std::string("cannot start the thread that compresses the workbook: ") +
                    e.code().message());
  }
#ifndef _WIN32
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
#endif
}

deflate_worker::~deflate_worker() { stop_threads(); }

void deflate_worker::start_thread() {
#ifdef _WIN32
  threads_.emplace_back([this] { run(); });
#else
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, thread_stack_size);
  pthread_t thread;
  const int error = pthread_create(
      &thread, &attributes,
      [](void* worker) -> void* {
        static_cast<deflate_worker*>(worker)->run();
        return nullptr;
      },
      this);
  pthread_attr_destroy(&attributes);
  if (error != 0) throw std::system_error(error, std::generic_category());
  threads_.push_back(thread);  // reserved: cannot fail
#endif
}

void deflate_worker::stop_threads() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    jobs_.clear();
  }
  changed_.notify_all();
#ifdef _WIN32
  for (std::thread& t : threads_) t.join();
#else
  for (pthread_t t : threads_) pthread_join(t, nullptr);
#endif
  threads_.clear();
}

void deflate_worker::rethrow_failure() {
  if (failure_) std::rethrow_exception(failure_);
}

void deflate_worker::submit(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  rethrow_failure();
  if (jobs_.size() >= max_queued || threads_.empty()) {
    lock.unlock();
    job();
    return;
  }
  jobs_.push_back(std::move(job));
  lock.unlock();
  changed_.notify_all();
}

void deflate_worker::wait_idle() {
  std::unique_lock lock(mutex_);
  // The caller compresses what is still queued instead of waiting for the
  // threads to get to it: the last pieces of a workbook are done on every
  // core too.
  while (!failure_ && !jobs_.empty()) run_front_job(lock);
  // After a failure the queue is empty, and the jobs still running end too:
  // none of them outlives the wait.
  changed_.wait(lock, [&] { return busy_ == 0 && (failure_ || jobs_.empty()); });
  rethrow_failure();
}

std::string deflate_worker::take_buffer() {
  std::lock_guard lock(mutex_);
  if (spare_.empty()) return {};
  std::string buffer = std::move(spare_.back());
  spare_.pop_back();
  return buffer;
}

void deflate_worker::give_back(std::string buffer) {
  buffer.clear();
  std::lock_guard lock(mutex_);
  // One more than can be in flight: enough for the steady state.
  if (spare_.size() <= max_queued + threads_.size()) spare_.push_back(std::move(buffer));
}

void deflate_worker::run_front_job(std::unique_lock<std::mutex>& lock) {
  std::function<void()> job = std::move(jobs_.front());
  jobs_.pop_front();
  ++busy_;
  lock.unlock();
  std::exception_ptr failure;
  try {
    job();
  } catch (...) {
    failure = std::current_exception();
  }
  job = nullptr;  // frees what the job holds before the caller is told
  lock.lock();
  --busy_;
  if (failure) {
    if (!failure_) failure_ = failure;
    jobs_.clear();
  }
  changed_.notify_all();
}

void deflate_worker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    run_front_job(lock);
  }
}

}  // namespace package
