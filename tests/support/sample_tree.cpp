/*
 * Builds the sample tree on disk and reads a tree back into a map keyed by relative path, so an
 * extracted copy can be compared with the original by bytes and last-write time. mixed_bytes makes
 * the larger files repeatable from a seed, and make_tree then gives each file its own time.
 */
#include "support/sample_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

std::map<std::string, std::optional<file_state>> contents_of(const fs::path& root) {
  std::map<std::string, std::optional<file_state>> contents;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(item.path(), root).string();
    if (item.is_directory()) {
      // Folders map to no state, so an empty folder and an empty file differ in the map.
      contents[name] = std::nullopt;
    } else {
      struct stat status;
      stat(item.path().c_str(), &status);
      contents[name] = file_state{read_file(item.path()), status.st_mtim};
    }
  }
  return contents;
}

void set_last_write(const fs::path& file, time_t seconds, long nanoseconds) {
  // Access and modification times are set alike; contents_of compares the modification time.
  timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

std::vector<uint8_t> mixed_bytes(size_t size, unsigned seed) {
  // Seeded, so the same size and seed always give the same bytes.
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes;
  const std::string words[] = {"表計算 ", "quorvex ", "archive\r\n", "データ ", "0123456789 "};
  while (bytes.size() < size) {
    if (random() % 4 == 0) {
      for (int i = 0; i < 64; ++i) bytes.push_back(static_cast<uint8_t>(random()));
    } else {
      const std::string& word = words[random() % 5];
      bytes.insert(bytes.end(), word.begin(), word.end());
    }
  }
  // The last chunk may run past size, so the result is cut to exactly size.
  bytes.resize(size);
  return bytes;
}

void make_tree(const fs::path& root, long nanoseconds) {
  write_file(root / "表計算/月次.txt", "一月 120\r\n二月 135\r\n");
  write_file(root / "表計算/空.txt", "");
  write_file(root / "表計算/深い/もっと深い/note.txt", "deep");
  write_file(root / "ソフト/ポスター.bin", mixed_bytes(70000, 1));
  write_file(root / "nested/a/b/c/d.bin", mixed_bytes(5000, 2));
  write_file(root / "empty", "");
  write_file(root / "large.bin", mixed_bytes(3 * 1024 * 1024 + 17, 3));
  fs::create_directories(root / "空のフォルダ");
  fs::create_directories(root / "nested/empty/inside");
  time_t when = 1600000000;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) {
    // Each file gets 3677 s after the previous one, so all times differ; which file gets which
    // follows the iterator's order.
    if (item.is_regular_file()) set_last_write(item.path(), when += 3677, nanoseconds);
  }
}
