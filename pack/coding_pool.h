// Coding the files of a tree on several threads at once. Every entry is coded
// on its own (a fresh window and fresh trees), so its bytes are the same
// whatever thread codes it and whatever came before; the writer takes them in
// the order of the entries while the threads code the next ones, ahead of it
// within a bounded amount of memory.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "pack/encoder.h"
#include "pack/tree_walk.h"
#include "host/host_system.h"

namespace quorvex::pack {

// The processors this process may run on: the number of threads by default.
using host::available_processors;

class coding_pool {
 public:
  // Starts `jobs` threads (at least 1; no more than there are files) that
  // code the files among `entries`, in order, at `effort`.
  coding_pool(const std::vector<tree_entry>& entries, level effort, int jobs);
  // Stops the threads; what they were coding is dropped.
  ~coding_pool();
  coding_pool(const coding_pool&) = delete;
  coding_pool& operator=(const coding_pool&) = delete;

  // Hands the coded bytes of entries[index], a file, to `take` as they come,
  // until the entry is complete; whenever it waits for more, first tells
  // `progress` how many bytes of all the files are parsed so far. Rethrows
  // what stopped the entry's coding (such as a file that cannot be read).
  void drain(size_t index, const std::function<void(const std::vector<uint8_t>&)>& take,
             const std::function<void(uint64_t parsed)>& progress);

  // Bytes of all the files parsed so far.
  uint64_t parsed() const { return parsed_.load(); }

 private:
  struct coded_entry {
    std::deque<std::vector<uint8_t>> chunks;  // coded, not yet taken
    bool done = false;
    std::exception_ptr failure;
  };
  struct stopped {};

  void stop();
  void work();
  void code(size_t index, entry_encoder& encoder, entry_window& window);
  // Adds coded bytes of entries[index], waiting while too much is held
  // ahead of the writer; throws stopped once the pool stops.
  void hand_on(size_t index, std::vector<uint8_t>& bytes);

  const std::vector<tree_entry>& entries_;
  level effort_;
  std::vector<size_t> files_;  // the indices of the files among entries_
  std::vector<coded_entry> coded_;

  host::mutex mutex_;
  host::condition more_coded_;  // for the writer
  host::condition room_;        // for threads coding ahead
  size_t next_file_ = 0;  // in files_
  size_t head_ = SIZE_MAX;  // the entry the writer is at
  size_t held_ = 0;       // bytes in coded chunks not yet taken
  bool stopping_ = false;
  std::atomic<uint64_t> parsed_{0};
  std::vector<std::unique_ptr<host::thread>> threads_;
};

}  // namespace quorvex::pack
