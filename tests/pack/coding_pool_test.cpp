// The coding pool hands every file's coded bytes over in entry order, the
// same bytes as the file coded alone, whatever the walk's order of finding
// files, the number of threads (none included) and the room for coding ahead: a room far
// smaller than the files makes the threads wait, during the walk and after.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pack/coding_pool.h"
#include "support/sample_data.h"
#include "support/temp_dir.h"

namespace {

using quorvex::pack::coding_pool;
using quorvex::pack::encode_entry;
using quorvex::pack::level;
using quorvex::pack::tree_entry;
using bytes = std::vector<uint8_t>;

// Small files of noise and of text, an empty one, and two files above the
// size that is coded during the walk; every file's coded bytes are larger
// than the smallest room below.
struct sample_tree {
  sample_tree() {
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
    write_file(dir / name, data);
    entries.push_back(file);
    contents.push_back(data);
  }
};

TEST(CodingPool, HandsEveryFileOverInEntryOrderWhateverTheWalksOrderTheThreadsAndTheRoom) {
  const sample_tree tree;
  // Each file coded alone, at the lazy level and at one that surveys the
  // segments of the large files before it parses them.
  std::vector<bytes> alone[2];
  const level levels[2] = {level::fast, level::normal};
  for (int l = 0; l < 2; ++l) {
    alone[l].resize(tree.entries.size());
    for (size_t i = 0; i < tree.entries.size(); ++i) {
      if (!tree.entries[i].is_folder) alone[l][i] = encode_entry(tree.contents[i].data(), tree.contents[i].size(), levels[l]);
    }
  }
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
    coding_pool pool(levels[c.level], c.jobs, c.budget);
    std::vector<const tree_entry*> found;
    for (const tree_entry& entry : tree.entries) {
      if (!entry.is_folder) found.push_back(&entry);
    }
    if (c.walk_finds_backwards) std::reverse(found.begin(), found.end());
    found.pop_back();  // one file the walk has not told of: coded after it
    for (const tree_entry* file : found) pool.found(*file);
    pool.start(tree.entries);
    for (size_t i = 0; i < tree.entries.size(); ++i) {
      if (tree.entries[i].is_folder) continue;
      bytes coded;
      pool.drain(
          i, [&](const bytes& chunk) { coded.insert(coded.end(), chunk.begin(), chunk.end()); }, [](uint64_t) {});
      EXPECT_TRUE(coded == alone[c.level][i]) << tree.entries[i].name << ": " << coded.size() << " bytes against "
                                              << alone[c.level][i].size();
    }
    uint64_t total = 0;
    for (const bytes& data : tree.contents) total += data.size();
    EXPECT_EQ(pool.parsed(), total);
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
      coding_pool pool(effort, 2, 40000);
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
