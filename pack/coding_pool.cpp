#include "pack/coding_pool.h"

#include <algorithm>

#include "pack/input_file.h"

namespace quorvex::pack {

namespace {

// Coded bytes held for entries after the one the writer is at; a thread
// coding ahead waits beyond this. (Each may hand on one more piece.)
constexpr size_t ahead_budget = size_t{16} << 20;

// How often a waiting writer reports progress, in milliseconds.
constexpr unsigned progress_interval = 100;

}  // namespace

coding_pool::coding_pool(const std::vector<tree_entry>& entries, level effort, int jobs)
    : entries_(entries), effort_(effort), coded_(entries.size()) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].is_folder) files_.push_back(i);
  }
  size_t threads = std::min<size_t>(static_cast<size_t>(std::max(jobs, 1)), files_.size());
  try {
    for (size_t t = 0; t < threads; ++t) threads_.push_back(std::make_unique<host::thread>([this] { work(); }));
  } catch (...) {
    stop();
    throw;
  }
}

coding_pool::~coding_pool() { stop(); }

void coding_pool::stop() {
  {
    host::hold lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  threads_.clear();  // each waits for its thread to end
}

void coding_pool::work() {
  entry_encoder encoder(effort_);
  entry_window window(encoder.window_capacity());
  for (;;) {
    size_t index;
    {
      host::hold lock(mutex_);
      if (stopping_ || next_file_ == files_.size()) return;
      index = files_[next_file_++];
    }
    try {
      code(index, encoder, window);
    } catch (const stopped&) {
      return;
    }
  }
}

void coding_pool::code(size_t index, entry_encoder& encoder, entry_window& window) {
  const tree_entry& entry = entries_[index];
  std::exception_ptr failure;
  try {
    input_file input(entry.source);
    window.open(input.file(), entry.source, entry.size);
    uint64_t counted = 0;
    encoder.encode(window, [&](std::vector<uint8_t>& bytes, uint64_t parsed) {
      parsed_ += parsed - counted;
      counted = parsed;
      hand_on(index, bytes);
    });
  } catch (const stopped&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  {
    host::hold lock(mutex_);
    coded_[index].done = true;
    coded_[index].failure = failure;
  }
  more_coded_.notify_all();
}

void coding_pool::hand_on(size_t index, std::vector<uint8_t>& bytes) {
  {
    host::hold lock(mutex_);
    // The entry the writer is at never waits: it is what frees the room.
    while (!stopping_ && index != head_ && held_ >= ahead_budget) room_.wait(mutex_);
    if (stopping_) throw stopped();
    if (bytes.empty()) return;
    held_ += bytes.size();
    coded_[index].chunks.push_back(std::move(bytes));
  }
  bytes.clear();
  more_coded_.notify_all();
}

void coding_pool::drain(size_t index, const std::function<void(const std::vector<uint8_t>&)>& take,
                        const std::function<void(uint64_t parsed)>& progress) {
  mutex_.lock();
  head_ = index;
  room_.notify_all();
  coded_entry& entry = coded_[index];
  for (;;) {
    while (!entry.chunks.empty()) {
      std::vector<uint8_t> chunk = std::move(entry.chunks.front());
      entry.chunks.pop_front();
      held_ -= chunk.size();
      mutex_.unlock();  // what take or progress throws leaves it free
      room_.notify_all();
      take(chunk);
      mutex_.lock();
    }
    if (entry.done) break;
    mutex_.unlock();
    progress(parsed_.load());
    mutex_.lock();
    if (!entry.done && entry.chunks.empty()) more_coded_.wait_for(mutex_, progress_interval);
  }
  std::exception_ptr failure = entry.failure;
  mutex_.unlock();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quorvex::pack
