// A tree of files and folders on disk as users pack it, and what a tree
// holds, for comparing a tree with the one extracted or unpacked from it.
#pragma once
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct file_state {
  std::vector<uint8_t> bytes;
  timespec last_write;
};

// What a tree holds: folders (no state) and files, by their relative path.
std::map<std::string, std::optional<file_state>> contents_of(const std::filesystem::path& root);

void set_last_write(const std::filesystem::path& file, time_t seconds, long nanoseconds);

// Text and random bytes mixed, as files hold them.
std::vector<uint8_t> mixed_bytes(size_t size, unsigned seed);

// Japanese names (表 and ソ end in the byte 0x5C, ポ in 0x7C), empty files,
// empty and nested folders, a file of several MB, distinct times: each file
// written last an hour and some apart, at `nanoseconds` past the second.
void make_tree(const std::filesystem::path& root, long nanoseconds = 123456700);
