// Threads that compress pieces of the workbook's parts while the caller
// goes on producing XML. Jobs must not depend on each other's order: they
// run in any order on any of the threads, and when the threads fall behind,
// the caller runs a job itself, so that every core compresses.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <pthread.h>
#endif

namespace package {

class deflate_worker {
 public:
  // At most this many jobs wait at a time; beyond it submit() runs the job
  // on the calling thread, which bounds the XML held in flight.
  static constexpr std::size_t max_queued = 4;

  // The most threads a worker starts, bounded by memory: each one holds a
  // piece in flight, its compressed output and compressors of its own,
  // about memory_per_thread, and together they stay within
  // thread_memory_budget, so that a merge's peak stays under 64 MiB however
  // many processors the machine has (bench/RESULTS.md).
  static constexpr std::size_t memory_per_thread = 3 << 20;
  static constexpr std::size_t thread_memory_budget = 24 << 20;
  static constexpr std::size_t max_threads = thread_memory_budget / memory_per_thread;

  // One thread per processor that this process may use beyond the
  // caller's (usable_processors()), at most max_threads; none on one
  // processor.
  static std::size_t default_threads();

  // Starts `threads` threads; with none, every job runs on the caller, in
  // submit(). Throws run_error when the system cannot start one.
  explicit deflate_worker(std::size_t threads = default_threads());
  // Drops the jobs not yet started and joins the threads.
  ~deflate_worker();
  deflate_worker(const deflate_worker&) = delete;
  deflate_worker& operator=(const deflate_worker&) = delete;

  // Queues `job`, or runs it at once when the queue is full (its exception
  // then comes straight out). A job that throws on the worker stops it: the
  // exception comes out of the next submit() or wait_idle(), and later jobs
  // are dropped.
  void submit(std::function<void()> job);

  // Returns once every submitted job has run, running the queued ones on
  // the calling thread; rethrows a job's failure.
  void wait_idle();

  // An empty buffer for XML, reusing the capacity of a finished job's one.
  std::string take_buffer();
  // Gives a buffer back for reuse; thread-safe.
  void give_back(std::string buffer);

 private:
  void run();
  // Starts one more thread, running run(); throws std::system_error when the
  // system cannot.
  void start_thread();
  // Takes the first queued job and runs it with `lock` (on mutex_) released;
  // a failure is kept and drops the queue.
  void run_front_job(std::unique_lock<std::mutex>& lock);
  // Drops the jobs not yet started and joins the threads.
  void stop_threads();
  void rethrow_failure();  // requires mutex_ held

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::string> spare_;
  std::size_t busy_ = 0;  // the jobs running
  bool stop_ = false;
  std::exception_ptr failure_;
  // Last: they start once the state above exists. POSIX threads, so that
  // their stacks can be made small.
#ifdef _WIN32
  std::vector<std::thread> threads_;
#else
  std::vector<pthread_t> threads_;
#endif
};

}  // namespace package
