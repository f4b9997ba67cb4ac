#include "zip/deflate_worker.h"

#include <system_error>
#include <utility>

#include "run_error.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace package {

deflate_worker::deflate_worker() {
#ifndef _WIN32
  // The worker inherits a mask that blocks every signal, so an interrupt is
  // always handled on the thread that owns the save and its temporary file.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
#endif
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error& e) {
#ifndef _WIN32
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
#endif
    throw run_error(std::string("cannot start the thread that compresses the workbook: ") +
                    e.code().message());
  }
#ifndef _WIN32
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
#endif
}

deflate_worker::~deflate_worker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    jobs_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

void deflate_worker::rethrow_failure() {
  if (failure_) std::rethrow_exception(failure_);
}

void deflate_worker::submit(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  rethrow_failure();
  if (jobs_.size() >= max_queued) {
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
  changed_.wait(lock, [&] { return failure_ || (jobs_.empty() && !busy_); });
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
  if (spare_.size() <= max_queued) spare_.push_back(std::move(buffer));
}

void deflate_worker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    std::exception_ptr failure;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    job = nullptr;  // frees what the job holds before the caller is told
    lock.lock();
    busy_ = false;
    if (failure) {
      failure_ = failure;
      jobs_.clear();
    }
    changed_.notify_all();
  }
}

}  // namespace package
