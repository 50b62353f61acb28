// The coding pool hands every file's coded bytes over in entry order, the
// same bytes as the file coded alone, whatever the walk's order of finding
// files, the number of threads (none included) and the room for coding ahead: a room far
// smaller than the files makes the threads wait, during the walk and after.
// The files of another archive, read into the store, are coded during the
// walk whatever their size, what goes beyond the room through the spill file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "pack/coding_pool.h"
#include "support/sample_data.h"
#include "support/temp_dir.h"

namespace {

using quorvex::pack::coding_pool;
using quorvex::pack::encode_entry;
using quorvex::pack::level;
using quorvex::pack::segment_bytes;
using quorvex::pack::tree_entry;
using bytes = std::vector<uint8_t>;

// Small files of noise and of text, an empty one, and two files above the
// size that is coded during the walk; every file's coded bytes are larger
// than the smallest room below. In the store: every file's bytes one after
// the other in a scratch file, as the walk puts those of another archive.
struct sample_tree {
  explicit sample_tree(bool in_store = false) {
    if (in_store) {
      std::string error;
      if (!store.open_scratch((dir / "store").string(), &error)) ADD_FAILURE() << error;
    }
    stored = in_store;
    add_folder("a folder");
    for (uint32_t i = 0; i < 24; ++i) {
      std::string name = "f" + std::string(1, static_cast<char>('a' + i));
      add_file(name, i % 3 == 0 ? random_bytes(30000 + 977 * i, i) : text_like(20000 + 1531 * i, i));
    }
    add_file("g empty", {});
    add_file("h large noise", random_bytes(1500000, 77));
    add_file("i large text", text_like(2500000, 78));
    add_file("j small after", text_like(5000, 79));
  }

  temp_dir dir;
  host::input store;
  bool stored = false;
  uint64_t store_end = 0;
  std::vector<tree_entry> entries;  // in archive order
  std::vector<bytes> contents;      // by entry; empty for a folder

  void add_folder(const std::string& name) {
    tree_entry folder;
    folder.components = {name};
    folder.name = folder.shown = name;
    folder.is_folder = true;
    entries.push_back(folder);
    contents.emplace_back();
  }

  void add_file(const std::string& name, const bytes& data) {
    tree_entry file;
    file.components = {name};
    file.name = file.shown = name;
    file.source = (dir / name).string();
    file.size = data.size();
    if (stored) {
      std::string error;
      if (!store.write_at(store_end, data.data(), data.size(), &error)) ADD_FAILURE() << error;
      file.source = "archive: " + name;
      file.stored_in = &store;
      file.stored_at = store_end;
      store_end += data.size();
    } else {
      write_file(dir / name, data);
    }
    entries.push_back(file);
    contents.push_back(data);
  }
};

// Each file coded alone, by entry.
std::vector<bytes> coded_alone(const sample_tree& tree, level effort) {
  std::vector<bytes> alone(tree.entries.size());
  for (size_t i = 0; i < tree.entries.size(); ++i) {
    if (!tree.entries[i].is_folder) alone[i] = encode_entry(tree.contents[i].data(), tree.contents[i].size(), effort);
  }
  return alone;
}

uint64_t total_size(const std::vector<bytes>& contents) {
  uint64_t total = 0;
  for (const bytes& data : contents) total += data.size();
  return total;
}

// Takes every file's coded bytes from the started pool, as the writer does,
// and compares them with the file coded alone.
void expect_coded_alone(coding_pool& pool, const sample_tree& tree, const std::vector<bytes>& alone) {
  for (size_t i = 0; i < tree.entries.size(); ++i) {
    if (tree.entries[i].is_folder) continue;
    bytes coded;
    pool.drain(
        i, [&](const bytes& chunk) { coded.insert(coded.end(), chunk.begin(), chunk.end()); }, [](uint64_t) {});
    EXPECT_TRUE(coded == alone[i]) << tree.entries[i].name << ": " << coded.size() << " bytes against "
                                   << alone[i].size();
  }
}

TEST(CodingPool, HandsEveryFileOverInEntryOrderWhateverTheWalksOrderTheThreadsAndTheRoom) {
  const sample_tree tree;
  // At the lazy level and at one that surveys the segments of the large
  // files before it parses them.
  const level levels[2] = {level::fast, level::normal};
  const std::vector<bytes> alone[2] = {coded_alone(tree, levels[0]), coded_alone(tree, levels[1])};
  struct pool_case {
    int jobs;
    size_t budget;
    bool walk_finds_backwards;
    int level = 0;
  } const cases[] = {
      {1, coding_pool::default_budget, false},
      {3, coding_pool::default_budget, true},
      {2, 40000, true},  // the room of about one small file
      {3, 1, false},     // no room at all: only the writer's file goes on
      {4, 1, true},
      {1, coding_pool::default_budget, false, 1},
      {2, coding_pool::default_budget, true, 1},
      {3, 1, false, 1},
      {0, coding_pool::default_budget, true},  // no thread: the writer codes each file itself
      {0, 1, false},
      {0, coding_pool::default_budget, false, 1},
  };
  for (const pool_case& c : cases) {
    SCOPED_TRACE("jobs " + std::to_string(c.jobs) + ", room " + std::to_string(c.budget) +
                 (c.walk_finds_backwards ? ", found backwards" : ", found in order") + ", level " +
                 std::to_string(c.level));
    coding_pool pool(levels[c.level], c.jobs, (tree.dir / "out.exe").string(), c.budget);
    std::vector<const tree_entry*> found;
    for (const tree_entry& entry : tree.entries) {
      if (!entry.is_folder) found.push_back(&entry);
    }
    if (c.walk_finds_backwards) std::reverse(found.begin(), found.end());
    found.pop_back();  // one file the walk has not told of: coded after it
    for (const tree_entry* file : found) pool.found(*file);
    pool.start(tree.entries);
    expect_coded_alone(pool, tree, alone[c.level]);
    EXPECT_EQ(pool.parsed(), total_size(tree.contents));
    EXPECT_EQ(pool.spilled(), 0u) << "the files of the tree wait for room rather than spill";
  }
}

// A stream is read while its files are coded: every file of the store, the
// large ones of several segments included, is coded before the walk ends,
// with no writer to take the bytes yet. What goes beyond the room is spilled
// and comes back in order, the same bytes as without. A walk that ends while
// they are coded leaves the rest of their segments to the threads.
TEST(CodingPool, CodesTheFilesOfTheStoreDuringTheWalkAndSpillsWhatGoesBeyondTheRoom) {
  const sample_tree tree(true);
  struct store_case {
    int jobs;
    size_t budget;
    level effort;
    bool walk_ends_midway = false;
  } const cases[] = {
      {1, 1, level::fast},  // no room at all: everything but the first piece is spilled
      {2, 1, level::normal},
      {3, 40000, level::normal},
      {2, coding_pool::default_budget, level::fast},  // room for all of it: nothing spilled
      {1, 1, level::normal, true},
      {2, 40000, level::fast, true},
  };
  for (const store_case& c : cases) {
    SCOPED_TRACE("jobs " + std::to_string(c.jobs) + ", room " + std::to_string(c.budget) + ", level " +
                 std::to_string(static_cast<int>(c.effort)) + (c.walk_ends_midway ? ", walk ends midway" : ""));
    const std::vector<bytes> alone = coded_alone(tree, c.effort);
    const uint64_t coded_total = total_size(alone);
    coding_pool pool(c.effort, c.jobs, (tree.dir / "out.exe").string(), c.budget);
    for (auto entry = tree.entries.rbegin(); entry != tree.entries.rend(); ++entry) {
      if (!entry->is_folder) pool.found(*entry);
    }
    const uint64_t total = total_size(tree.contents);
    // The walk goes on (reading the rest of a stream) until every file is
    // coded, or, midway, until the first found (the last in the archive,
    // before the large ones) is; a bound only so that a pool that codes
    // nothing fails, not hangs.
    const uint64_t walk_ends_at = c.walk_ends_midway ? tree.contents.back().size() : total;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (pool.parsed() < walk_ends_at && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(pool.parsed(), walk_ends_at) << "files of the store left for after the walk";
    pool.start(tree.entries);
    expect_coded_alone(pool, tree, alone);
    EXPECT_EQ(pool.parsed(), total);
    if (c.walk_ends_midway) continue;  // how much was spilled depends on the timing
    if (c.budget < coded_total) {
      EXPECT_GT(pool.spilled(), coded_total - c.budget - 2 * segment_bytes) << coded_total << " coded";
    } else {
      EXPECT_EQ(pool.spilled(), 0u);
    }
  }
}

// A small file, or a file of several segments, whose segments are surveyed
// (normal) or only parsed (fast).
TEST(CodingPool, AFileThatCannotBeReadIsNamedWhenTheWriterReachesIt) {
  const std::string large = "h large noise";
  for (const std::string& name : {std::string("fe"), large}) {
    for (level effort : {level::fast, level::normal}) {
      SCOPED_TRACE(name + " at level " + std::to_string(static_cast<int>(effort)));
      sample_tree tree;
      size_t index = 0;
      while (tree.entries[index].name != name) ++index;
      const tree_entry& gone = tree.entries[index];
      std::filesystem::remove(gone.source);
      coding_pool pool(effort, 2, (tree.dir / "out.exe").string(), 40000);
      for (const tree_entry& entry : tree.entries) {
        if (!entry.is_folder) pool.found(entry);
      }
      pool.start(tree.entries);
      for (size_t i = 0; i < tree.entries.size(); ++i) {
        if (tree.entries[i].is_folder) continue;
        auto drain = [&] { pool.drain(i, [](const bytes&) {}, [](uint64_t) {}); };
        if (i < index) {
          EXPECT_NO_THROW(drain());
        } else {
          try {
            drain();
            ADD_FAILURE() << "no failure for the missing file";
          } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("cannot read '" + gone.source + "'"), std::string::npos) << e.what();
          }
          break;  // the run ends there; the pool stops with what it was coding
        }
      }
    }
  }
}

}  // namespace
