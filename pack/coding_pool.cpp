#include "pack/coding_pool.h"

#include "host/translation.h"
#include "pack/input_file.h"
#include "pack/maker_errors.h"

namespace quorvex::pack {

namespace {

// The largest file of the tree coded during the walk: its coded bytes, which
// may be as many, are held whole until the writer reaches it. A file of one
// segment. (The walk of a tree is quick: the larger ones wait for its end.)
constexpr uint64_t walk_file_limit = uint64_t{1} << 20;
static_assert(walk_file_limit <= segment_bytes, "a file coded during the walk is coded whole");

// A writer that has caught up with the threads waits until about this many
// files more are coded: a wake-up is a system call, and a small file's
// coded bytes take less time to write than to wake for.
constexpr size_t wake_batch = 16;

// How often a waiting writer reports progress, in milliseconds.
constexpr unsigned progress_interval = 100;

}  // namespace

coding_pool::coding_pool(level effort, int jobs, std::string scratch_beside, size_t budget)
    : effort_(effort),
      scratch_beside_(std::move(scratch_beside)),
      budget_(budget),
      parse_threads_(std::clamp<size_t>(parse_budget / parse_memory(effort), 1, static_cast<size_t>(std::max(jobs, 1)))),
      // Room for a parsing thread to take the next segment while the one
      // before it is still parsed elsewhere.
      parse_ahead_(parse_threads_ + 1) {
  try {
    // Without threads (jobs 0) the writer codes each file itself.
    for (int t = 0; t < jobs; ++t) {
      bool may_parse = static_cast<size_t>(t) < parse_threads_;
      threads_.push_back(std::make_unique<host::thread>([this, may_parse] { work(may_parse); }));
    }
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
  added.stored_in = file.stored_in;
  added.stored_at = file.stored_at;
  added.size = file.size;
  if (file.size > segment_bytes) {
    added.parts = std::make_unique<segments>();
    segments& parts = *added.parts;
    parts.count = segments_of(file.size);
    if (takes_surveys(effort_)) {
      parts.counts.resize(static_cast<size_t>(parts.count));
    } else {
      parts.next_survey = parts.surveyed = parts.count;
    }
  }
  return added;
}

void coding_pool::found(const tree_entry& file) {
  // A file of the store is complete there once the walk tells of it; the
  // walk may go on reading a stream for long.
  if (!file.stored_in && file.size > walk_file_limit) return;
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
      // A file of several segments taken during the walk may still have
      // segments to hand out.
      const job& file = *job_of_[i];
      bool all_taken = file.taken && (!file.parts || file.done || file.parts->next_parse == file.parts->count);
      if (!all_taken) order.push_back(job_of_[i]);
    }
    queue_ = std::move(order);
    next_ = 0;
    started_ = true;
  }
  more_work_.notify_all();
}

void coding_pool::work(bool may_parse) {
  // Made with the first file: a thread that gets none costs nothing.
  std::optional<entry_encoder> encoder;
  std::optional<entry_window> window;
  for (;;) {
    task next;
    {
      host::hold lock(mutex_);
      while (!stopping_ && !take_task(next, may_parse)) {
        if (started_ && next_ >= queue_.size()) return;  // every file is taken
        ++idle_;
        more_work_.wait(mutex_);
        --idle_;
      }
      if (stopping_) return;
    }
    if (!encoder) {
      encoder.emplace(effort_);
      window.emplace(encoder->window_capacity());
    }
    try {
      switch (next.kind) {
        case task::whole:
          code(*next.file, *encoder, *window);
          break;
        case task::survey:
          survey(*next.file, next.segment, *encoder, *window);
          break;
        case task::parse:
          parse(*next.file, next.segment, *encoder, *window);
          break;
      }
    } catch (const stopped&) {
      return;
    }
  }
}

bool coding_pool::take_task(task& next, bool may_parse) {
  while (next_ < queue_.size()) {
    job* file = queue_[next_];
    // During the walk nothing is taken off yet: a file of the tree is taken
    // only within the budget, while one of the store spills beyond it.
    if (!started_ && !file->stored_in && held_ >= budget_) return false;
    if (!file->taken) {
      file->taken = true;
      file->during_walk = !started_;
    }
    if (!file->parts) {
      ++next_;
      next = {task::whole, file, 0};
      return true;
    }
    segments& parts = *file->parts;
    if (file->done) {  // it failed: nothing more of it is coded
      ++next_;
      continue;
    }
    if (parts.next_survey < parts.count) {
      next = {task::survey, file, parts.next_survey++};
      return true;
    }
    // The parses need every survey, and stay within reach of the coding.
    if (!may_parse || parts.surveyed < parts.count || parts.next_parse >= parts.next_code + parse_ahead_) return false;
    next = {task::parse, file, parts.next_parse++};
    if (parts.next_parse == parts.count) ++next_;
    return true;
  }
  return false;
}

void coding_pool::open_window(const job& file, entry_window& window, std::optional<input_file>& input) {
  if (file.stored_in) {
    window.open_part(*file.stored_in, file.source, file.stored_at, file.size);
  } else {
    input.emplace(file.source);
    window.open(input->file(), file.source, file.size);
  }
}

void coding_pool::encode_whole(const job& file, entry_encoder& encoder, entry_window& window,
                               const std::function<void(std::vector<uint8_t>&)>& hand) {
  std::optional<input_file> input;
  open_window(file, window, input);
  uint64_t counted = 0;
  encoder.encode(window, [&](std::vector<uint8_t>& bytes, uint64_t parsed) {
    parsed_ += parsed - counted;
    counted = parsed;
    hand(bytes);
  });
}

void coding_pool::code(job& file, entry_encoder& encoder, entry_window& window) {
  std::exception_ptr failure;
  try {
    encode_whole(file, encoder, window, [&](std::vector<uint8_t>& bytes) { hand_on(file, bytes); });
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

void coding_pool::survey(job& file, uint64_t segment, entry_encoder& encoder, entry_window& window) {
  symbol_counts counts;
  try {
    std::optional<input_file> input;
    open_window(file, window, input);
    encoder.survey(window, segment, counts);
  } catch (...) {
    fail(file, std::current_exception());
    return;
  }
  bool wake = false;
  {
    host::hold lock(mutex_);
    segments& parts = *file.parts;
    parts.counts[static_cast<size_t>(segment)] = counts;
    if (++parts.surveyed == parts.count) {
      parts.counts = running_counts(parts.counts);
      wake = idle_ > 0;
    }
  }
  if (wake) more_work_.notify_all();
}

void coding_pool::parse(job& file, uint64_t segment, entry_encoder& encoder, entry_window& window) {
  // The counts stay as they are once every survey is in, before any parse
  // is taken.
  segments& parts = *file.parts;
  std::vector<lz_token> tokens;
  {
    host::hold lock(mutex_);
    if (!spare_tokens_.empty()) {
      tokens.swap(spare_tokens_.back());
      spare_tokens_.pop_back();
    }
  }
  // A token per byte at most: no copies while it grows, and only the pages
  // used are touched.
  tokens.reserve(static_cast<size_t>(segment_bytes));
  try {
    std::optional<input_file> input;
    open_window(file, window, input);
    encoder.parse(window, segment, parts.counts, [&](const std::vector<lz_token>& piece) {
      tokens.insert(tokens.end(), piece.begin(), piece.end());
    });
  } catch (...) {
    fail(file, std::current_exception());
    return;
  }
  parsed_ += std::min(segment_bytes, file.size - segment * segment_bytes);
  {
    host::hold lock(mutex_);
    if (file.done) return;
    parts.parsed.emplace(segment, std::move(tokens));
    if (parts.coding || segment != parts.next_code) return;  // coded by whoever codes the one before
    parts.coding = true;
  }
  code_in_order(file);
}

void coding_pool::code_in_order(job& file) {
  segments& parts = *file.parts;
  std::vector<uint8_t> bytes;
  for (;;) {
    std::vector<lz_token> tokens;
    bool last;
    {
      host::hold lock(mutex_);
      auto next = parts.parsed.find(parts.next_code);
      if (file.done || next == parts.parsed.end()) {
        parts.coding = false;
        return;
      }
      tokens = std::move(next->second);
      parts.parsed.erase(next);
      last = parts.next_code + 1 == parts.count;
    }
    bytes.clear();
    parts.coder.code(tokens, bytes);
    if (last) parts.coder.finish(bytes);
    try {
      hand_on(file, bytes);
    } catch (const stopped&) {
      throw;
    } catch (...) {
      fail(file, std::current_exception());
      return;
    }
    bool wake_threads;
    bool wake_writer = false;
    {
      host::hold lock(mutex_);
      tokens.clear();
      if (spare_tokens_.size() < parse_threads_) spare_tokens_.push_back(std::move(tokens));
      ++parts.next_code;  // room for one more parse ahead
      wake_threads = idle_ > 0;
      if (last) {
        file.done = true;
        wake_writer = writer_waits_for(file);
      }
    }
    if (wake_threads) more_work_.notify_all();
    if (wake_writer) more_coded_.notify_all();
    if (last) return;
  }
}

void coding_pool::fail(job& file, std::exception_ptr failure) {
  bool wake_writer;
  bool wake_threads;
  {
    host::hold lock(mutex_);
    if (!file.failure) file.failure = failure;
    file.done = true;
    wake_writer = writer_waits_for(file);
    wake_threads = idle_ > 0;
  }
  if (wake_writer) more_coded_.notify_all();
  if (wake_threads) more_work_.notify_all();
}

void coding_pool::hand_on(job& file, std::vector<uint8_t>& bytes) {
  uint64_t spill_at;
  {
    host::hold lock(mutex_);
    // The file the writer is at waits only for its own bytes to go out:
    // what the others hold is freed only after it.
    auto full = [&] { return &file == head_ ? file.held >= budget_ : held_ >= budget_; };
    while (!stopping_ && !file.during_walk && full()) {
      if (writer_waiting_) more_coded_.notify_all();  // it waits for more, and there is plenty
      ++waiting_for_room_;
      room_.wait(mutex_);
      --waiting_for_room_;
    }
    if (stopping_) throw stopped();
    if (bytes.empty()) return;
    // A file of the store taken during the walk codes on without waiting
    // for a writer that may not begin for long: beyond the budget, its bytes
    // wait on disk.
    if (!file.during_walk || !file.stored_in || held_ < budget_) {
      held_ += bytes.size();
      file.held += bytes.size();
      file.chunks.push_back(chunk{std::move(bytes), 0, 0});
      bytes.clear();
      return;
    }
    spill_at = spill_region(bytes.size());
  }
  std::string error;
  if (!spill_.write_at(spill_at, bytes.data(), bytes.size(), &error)) {
    throw refusal(tr("cannot write the scratch file beside '{0}': {1}", {scratch_beside_, error}));
  }
  spilled_ += bytes.size();
  {
    host::hold lock(mutex_);
    if (stopping_) throw stopped();
    file.chunks.push_back(chunk{{}, spill_at, bytes.size()});
  }
  bytes.clear();
}

uint64_t coding_pool::spill_region(size_t count) {
  if (!spill_made_) {
    std::string error;
    if (!spill_.open_scratch(scratch_beside_, &error)) {
      throw refusal(tr("cannot make a scratch file beside '{0}': {1}", {scratch_beside_, error}));
    }
    spill_made_ = true;
  }
  uint64_t at = spill_end_;
  spill_end_ += count;
  return at;
}

void coding_pool::read_back(chunk& spilled) const {
  spilled.bytes.resize(spilled.spilled);
  for (size_t done = 0; done < spilled.spilled;) {
    size_t got = 0;
    std::string error;
    if (!spill_.read_at(spilled.spilled_at + done, spilled.bytes.data() + done, spilled.spilled - done, &got, &error)) {
      throw refusal(tr("cannot read the scratch file beside '{0}': {1}", {scratch_beside_, error}));
    }
    if (got == 0) throw internal_fault("coding_pool: the spill file ends before a chunk written to it");
    done += got;
  }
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
  encode_whole(file, *own_encoder_, *own_window_, [&](std::vector<uint8_t>& bytes) {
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
      chunk next = std::move(file.chunks.front());
      file.chunks.pop_front();
      held_ -= next.bytes.size();
      file.held -= next.bytes.size();
      bool wake = waiting_for_room_ > 0;
      mutex_.unlock();  // what take, progress or reading back throws leaves it free
      if (wake) room_.notify_all();
      if (next.spilled) read_back(next);
      take(next.bytes);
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
