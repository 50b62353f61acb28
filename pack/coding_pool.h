// Coding the files of a tree on several threads at once. Every entry is coded
// on its own (a fresh window and fresh trees), so its bytes are the same
// whatever thread codes it, whatever came before and whenever it is coded.
// The threads start with the walk: they code the small files it finds as it
// goes, and the files of other archives whatever their size (their bytes are
// in the store by then, and coding them while the stream is still read is
// what keeps the two from taking turns); once the walk is done, every file
// not yet taken, in archive order.
// A file of several segments (encoder.h) is shared out a segment at a time:
// every segment's survey, then every segment's parse, each on any thread;
// the thread that parses the segment next in order codes it and the parsed
// ones after it. The writer takes the coded bytes in the order of the
// entries while the threads code the next ones, ahead of it within a bounded
// amount of memory. What files taken during the walk code beyond that amount
// waits for the writer in a spill file beside the output.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host_system.h"
#include "pack/encoder/encoder.h"
#include "pack/entry_window.h"
#include "pack/input_file.h"
#include "pack/tree_walk.h"

namespace quorvex::pack {

class coding_pool {
 public:
  // Coded bytes held in memory for files after the one the writer is at; a
  // thread coding ahead waits beyond this, and during the walk takes no more
  // files of the tree and spills what files of the store code beyond it.
  // (Each may hand on one more piece.)
  static constexpr size_t default_budget = size_t{16} << 20;
  // The memory that the threads parsing segments of large files may hold
  // together: at max, fewer of them than jobs.
  static constexpr size_t parse_budget = size_t{96} << 20;

  // Starts `jobs` threads that code files at `effort`. With 0 it starts none
  // (for a system without threads): each file is coded when the writer
  // reaches it, on the writer's thread, into `take` as it comes. The spill
  // file, made when first needed, goes in the folder of `scratch_beside`.
  coding_pool(level effort, int jobs, std::string scratch_beside, size_t budget = default_budget);
  // Stops the threads; what they were coding is dropped.
  ~coding_pool();
  coding_pool(const coding_pool&) = delete;
  coding_pool& operator=(const coding_pool&) = delete;

  // A file the walk has found (and will keep under its name): a small one,
  // or one of the store of any size, is coded from now on, wherever it comes
  // in the archive.
  void found(const tree_entry& file);

  // The walk's result, the entries in archive order (kept by reference
  // until the pool ends): the files not taken yet are coded in this order.
  void start(const std::vector<tree_entry>& entries);

  // Hands the coded bytes of entries[index], a file, to `take` as they come,
  // until the entry is complete; whenever it waits for more, first tells
  // `progress` how many bytes of all the files are parsed so far. Rethrows
  // what stopped the entry's coding (such as a file that cannot be read).
  void drain(size_t index, const std::function<void(const std::vector<uint8_t>&)>& take,
             const std::function<void(uint64_t parsed)>& progress);

  // Bytes of all the files parsed so far.
  uint64_t parsed() const { return parsed_.load(); }
  // Coded bytes put in the spill file so far.
  uint64_t spilled() const { return spilled_.load(); }

 private:
  // The segments of a file of several, as the threads go through them.
  struct segments {
    uint64_t count = 0;
    uint64_t next_survey = 0;  // the next to take
    uint64_t surveyed = 0;
    // The surveys by segment; once all are in, their running counts.
    std::vector<symbol_counts> counts;
    uint64_t next_parse = 0;  // the next to take
    uint64_t next_code = 0;
    bool coding = false;  // a thread codes them in order
    std::map<uint64_t, std::vector<lz_token>> parsed;  // not yet coded
    token_coder coder;
  };
  // Coded bytes not yet taken: in memory, or in the spill file.
  struct chunk {
    std::vector<uint8_t> bytes;
    uint64_t spilled_at = 0;
    size_t spilled = 0;  // its size there; 0 when the bytes are in memory
  };
  struct job {
    std::string source;
    const host::input* stored_in = nullptr;  // see tree_entry
    uint64_t stored_at = 0;
    uint64_t size = 0;
    std::deque<chunk> chunks;  // coded, not yet taken
    size_t held = 0;           // their bytes in memory
    bool taken = false;
    // Taken during the walk: coded to its end without waiting for room (it
    // cannot wait for a writer that has not begun). A file of the tree is
    // small, and held whole; a file of the store may be large, and spills
    // what goes beyond the budget.
    bool during_walk = false;
    bool done = false;
    std::exception_ptr failure;
    std::unique_ptr<segments> parts;  // none for a file of one segment
  };
  // What a thread does next: code a whole file, or survey or parse one
  // segment of a file.
  struct task {
    enum { whole, survey, parse } kind = whole;
    job* file = nullptr;
    uint64_t segment = 0;
  };
  struct stopped {};

  job& new_job(const tree_entry& file);
  void stop();
  void work(bool may_parse);
  // The next task, if any is free; under the lock.
  bool take_task(task& next, bool may_parse);
  // The file's bytes in `window`: from the scratch file an archive's entry
  // was stored in, else from its own file, which `input` then holds open.
  void open_window(const job& file, entry_window& window, std::optional<input_file>& input);
  // Codes the whole file, handing its coded bytes to `hand` as they come.
  void encode_whole(const job& file, entry_encoder& encoder, entry_window& window,
                    const std::function<void(std::vector<uint8_t>&)>& hand);
  void code(job& file, entry_encoder& encoder, entry_window& window);
  // Without threads: codes `file` on the writer's thread.
  void code_here(const job& file, const std::function<void(const std::vector<uint8_t>&)>& take,
                 const std::function<void(uint64_t parsed)>& progress);
  void survey(job& file, uint64_t segment, entry_encoder& encoder, entry_window& window);
  void parse(job& file, uint64_t segment, entry_encoder& encoder, entry_window& window);
  // Codes the file's parsed segments from the next in order on, as long as
  // they are there.
  void code_in_order(job& file);
  // Ends the file's coding with `failure`, which the writer rethrows.
  void fail(job& file, std::exception_ptr failure);
  // Adds coded bytes of `file`, waiting while too much is held ahead of the
  // writer, or spilling them; throws stopped once the pool stops, refusal
  // when the spill file cannot be made or written.
  void hand_on(job& file, std::vector<uint8_t>& bytes);
  // Where `count` bytes go in the spill file, which is made the first time;
  // under the lock.
  uint64_t spill_region(size_t count);
  // A spilled chunk's bytes, back in memory.
  void read_back(chunk& spilled) const;
  // The writer, waiting at entries[index], is woken when the last file not
  // done among the next few is: files are taken in order, so by then those
  // before it are mostly done too. (Or by the room running out.)
  const job* last_in_progress(size_t index) const;
  bool writer_waits_for(const job& file) const { return writer_waiting_ && &file == wake_at_; }

  level effort_;
  std::string scratch_beside_;
  size_t budget_;
  // Threads that parse segments, within the memory their parses take, and
  // how many segments a file's parses may run ahead of its coding.
  size_t parse_threads_;
  uint64_t parse_ahead_;
  // Buffers of tokens whose segments are coded, for the next parses: a
  // segment's tokens are as many as its bytes at most.
  std::vector<std::vector<lz_token>> spare_tokens_;
  std::deque<job> jobs_;  // every file's, where they stay put
  std::map<std::vector<std::string>, job*> found_;  // the walk's, by archive name
  std::vector<job*> queue_;  // to take in this order, from next_ on
  size_t next_ = 0;
  std::vector<job*> job_of_;  // by entry; null for a folder
  bool started_ = false;

  host::mutex mutex_;
  host::condition more_work_;   // for idle threads
  host::condition more_coded_;  // for the writer
  host::condition room_;        // for threads coding ahead
  const job* head_ = nullptr;   // the file the writer is at
  size_t held_ = 0;             // bytes in coded chunks not yet taken
  bool stopping_ = false;
  // Who waits, so that a notification is sent only to a waiter: each one
  // is a system call.
  size_t idle_ = 0;              // threads on more_work_
  bool writer_waiting_ = false;  // on more_coded_, for wake_at_
  const job* wake_at_ = nullptr;
  size_t waiting_for_room_ = 0;  // threads on room_
  std::atomic<uint64_t> parsed_{0};
  // Regions are handed out under the lock and written and read outside it,
  // each by one thread.
  host::input spill_;
  bool spill_made_ = false;
  uint64_t spill_end_ = 0;
  std::atomic<uint64_t> spilled_{0};
  std::vector<std::unique_ptr<host::thread>> threads_;
  // The writer's own, without threads.
  std::optional<entry_encoder> own_encoder_;
  std::optional<entry_window> own_window_;
};

}  // namespace quorvex::pack
