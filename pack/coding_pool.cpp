#include "pack/coding_pool.h"


#include "pack/input_file.h"

namespace quorvex::pack {

namespace {

// The largest file coded during the walk: its coded bytes, which may be as
// many, are held whole until the writer reaches it.
constexpr uint64_t walk_file_limit = uint64_t{1} << 20;

// A writer that has caught up with the threads waits until about this many
// files more are coded: a wake-up is a system call, and a small file's
// coded bytes take less time to write than to wake for.
constexpr size_t wake_batch = 16;

// How often a waiting writer reports progress, in milliseconds.
constexpr unsigned progress_interval = 100;

}  // namespace

coding_pool::coding_pool(level effort, int jobs, size_t budget) : effort_(effort), budget_(budget) {
  try {
    for (int t = 0; t < jobs; ++t) threads_.push_back(std::make_unique<host::thread>([this] { work(); }));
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
  more_work_.notify_all();
  room_.notify_all();
  threads_.clear();  // each waits for its thread to end
}

coding_pool::job& coding_pool::new_job(const tree_entry& file) {
  jobs_.emplace_back();
  job& added = jobs_.back();
  added.source = file.source;
  added.size = file.size;
  return added;
}

void coding_pool::found(const tree_entry& file) {
  if (file.size > walk_file_limit) return;
  job& added = new_job(file);
  bool wake;
  {
    host::hold lock(mutex_);
    found_.emplace(file.components, &added);
    queue_.push_back(&added);
    wake = idle_ > 0;
  }
  if (wake) more_work_.notify_all();
}

void coding_pool::start(const std::vector<tree_entry>& entries) {
  std::vector<job*> order;
  job_of_.assign(entries.size(), nullptr);
  {
    host::hold lock(mutex_);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].is_folder) continue;
      auto early = found_.find(entries[i].components);
      job_of_[i] = early != found_.end() ? early->second : &new_job(entries[i]);
      if (!job_of_[i]->taken) order.push_back(job_of_[i]);
    }
    queue_ = std::move(order);
    next_ = 0;
    started_ = true;
  }
  more_work_.notify_all();
}

void coding_pool::work() {
  // Made with the first file: a thread that gets none costs nothing.
  std::optional<entry_encoder> encoder;
  std::optional<entry_window> window;
  for (;;) {
    job* file;
    {
      host::hold lock(mutex_);
      // During the walk only within the budget: nothing is taken off yet.
      while (!stopping_ && !(next_ < queue_.size() && (started_ || held_ < budget_))) {
        if (started_) return;  // every file is taken
        ++idle_;
        more_work_.wait(mutex_);
        --idle_;
      }
      if (stopping_) return;
      file = queue_[next_++];
      file->taken = true;
      file->during_walk = !started_;
    }
    if (!encoder) {
      encoder.emplace(effort_);
      window.emplace(encoder->window_capacity());
    }
    try {
      code(*file, *encoder, *window);
    } catch (const stopped&) {
      return;
    }
  }
}

void coding_pool::code(job& file, entry_encoder& encoder, entry_window& window) {
  std::exception_ptr failure;
  try {
    input_file input(file.source);
    window.open(input.file(), file.source, file.size);
    uint64_t counted = 0;
    encoder.encode(window, [&](std::vector<uint8_t>& bytes, uint64_t parsed) {
      parsed_ += parsed - counted;
      counted = parsed;
      hand_on(file, bytes);
    });
  } catch (const stopped&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  bool wake;
  {
    host::hold lock(mutex_);
    file.done = true;
    file.failure = failure;
    wake = writer_waits_for(file);
  }
  if (wake) more_coded_.notify_all();
}

void coding_pool::hand_on(job& file, std::vector<uint8_t>& bytes) {
  {
    host::hold lock(mutex_);
    // The file the writer is at never waits: it is what frees the room.
    while (!stopping_ && !file.during_walk && &file != head_ && held_ >= budget_) {
      if (writer_waiting_) more_coded_.notify_all();  // it waits for more, and there is plenty
      ++waiting_for_room_;
      room_.wait(mutex_);
      --waiting_for_room_;
    }
    if (stopping_) throw stopped();
    if (bytes.empty()) return;
    held_ += bytes.size();
    file.chunks.push_back(std::move(bytes));
  }
  bytes.clear();
}

const coding_pool::job* coding_pool::last_in_progress(size_t index) const {
  const job* last = nullptr;
  size_t files = 0;
  for (size_t i = index; i < job_of_.size() && files < wake_batch; ++i) {
    if (!job_of_[i]) continue;
    ++files;
    if (!job_of_[i]->done) last = job_of_[i];
  }
  return last;
}

void coding_pool::code_here(const job& file, const std::function<void(const std::vector<uint8_t>&)>& take,
                            const std::function<void(uint64_t parsed)>& progress) {
  if (!own_encoder_) {
    own_encoder_.emplace(effort_);
    own_window_.emplace(own_encoder_->window_capacity());
  }
  input_file input(file.source);
  own_window_->open(input.file(), file.source, file.size);
  uint64_t counted = 0;
  own_encoder_->encode(*own_window_, [&](std::vector<uint8_t>& bytes, uint64_t parsed) {
    parsed_ += parsed - counted;
    counted = parsed;
    if (!bytes.empty()) take(bytes);
    bytes.clear();
    progress(parsed_.load());
  });
}

void coding_pool::drain(size_t index, const std::function<void(const std::vector<uint8_t>&)>& take,
                        const std::function<void(uint64_t parsed)>& progress) {
  if (threads_.empty()) {
    code_here(*job_of_[index], take, progress);
    return;
  }
  mutex_.lock();
  job& file = *job_of_[index];
  head_ = &file;
  if (waiting_for_room_ > 0) room_.notify_all();
  for (;;) {
    while (!file.chunks.empty()) {
      std::vector<uint8_t> chunk = std::move(file.chunks.front());
      file.chunks.pop_front();
      held_ -= chunk.size();
      bool wake = waiting_for_room_ > 0;
      mutex_.unlock();  // what take or progress throws leaves it free
      if (wake) room_.notify_all();
      take(chunk);
      mutex_.lock();
    }
    if (file.done) break;
    mutex_.unlock();
    progress(parsed_.load());
    mutex_.lock();
    if (!file.done && file.chunks.empty()) {
      wake_at_ = last_in_progress(index);
      writer_waiting_ = true;
      more_coded_.wait_for(mutex_, progress_interval);
      writer_waiting_ = false;
    }
  }
  std::exception_ptr failure = file.failure;
  mutex_.unlock();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quorvex::pack
