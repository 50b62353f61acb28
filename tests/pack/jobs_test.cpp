// Trees packed on several threads: the archive does not depend on how many
// files are coded at once, and a tree comes back through quorvex extract at
// every level, files larger than the maker's window of an entry included.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "pack/encoder/levels.h"
#include "support/cli_run.h"
#include "support/extraction_fixture.h"
#include "support/sample_data.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

bytes joined(std::vector<bytes> parts) {
  bytes all;
  for (const bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Text, noise, and the text again: matches reach back across what the
// maker's window has let go of.
bytes text_noise_text(size_t text, size_t noise, uint32_t seed) {
  bytes start = text_like(text, seed);
  return joined({start, random_bytes(noise, seed + 1), start});
}

class PackedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // Many small files, so that every thread codes several entries one
    // after the other with tables left by the ones before; one file larger
    // than the window of an entry at fast and normal (about 1 MiB), one
    // larger than the window at max (about 6 MiB).
    for (int i = 0; i < 24; ++i) {
      size_t size = (i * 7919) % 30000;
      add("src/part" + std::to_string(i) + ".txt", i % 4 == 3 ? long_runs(size, i) : text_like(size, i));
    }
    add("empty.txt", {});
    add("one", {0x51});
    add("data/middle.bin", text_noise_text(600000, 400000, 40));
    add("data/large.bin", text_noise_text(400000, 5600000, 50));
    add("data/after.txt", text_like(70001, 60));
    fs::create_directories(tree / "empty folder");
  }

  void add(const std::string& name, const bytes& data) {
    write_file(tree / name, data);
    timespec times[2] = {{when_, 0}, {when_ + 3600, 123456700}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tree / name).c_str(), times, 0), 0);
    when_ += 86399;
  }

  // The archive of `inputs` packed at `level` with `more` options, as made.
  bytes pack(const std::string& name, const std::string& level, std::vector<std::string> more,
             const std::vector<std::string>& inputs = {"."}) {
    fs::path out = dir / name;
    std::vector<std::string> arguments = {"pack", "-o", out.string(), "--level", level, "-C", tree.string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    cli_result packed = run_cli(arguments);
    EXPECT_EQ(packed.exit_code, 0) << packed.err;
    return read_file(out);
  }

  static int64_t last_write_of(const fs::path& file) {
    struct stat st;
    EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
    return static_cast<int64_t>(filetime_of(st.st_mtim));
  }

  temp_dir dir;
  fs::path tree = dir / "tree";

 private:
  time_t when_ = 1400000000;
};

TEST_F(PackedTree, OneAndFourJobsWriteTheSameArchive) {
  struct variant {
    const char* level;
    std::vector<std::string> options;
  };
  const variant variants[] = {
      {"fast", {}},
      {"normal", {"--password", "key", "--comment", "several threads"}},
      {"max", {}},
  };
  for (const variant& v : variants) {
    SCOPED_TRACE(v.level);
    // Fixed times: reading the files moves their last access.
    std::vector<std::string> one = v.options;
    one.insert(one.end(), {"--time-source", "fixed=2024-02-03T04:05:06Z"});
    std::vector<std::string> four = one;
    one.insert(one.end(), {"-j", "1"});
    four.insert(four.end(), {"--jobs", "4"});
    bytes by_one = pack(std::string(v.level) + "-1.exe", v.level, one);
    bytes by_four = pack(std::string(v.level) + "-4.exe", v.level, four);
    ASSERT_GT(by_one.size(), 25600u);
    EXPECT_TRUE(by_one == by_four) << by_one.size() << " bytes with one job, " << by_four.size() << " with four";
  }
}

// A file of several segments is parsed a segment at a time on every thread:
// the same archive whatever the number of threads, more or fewer than its
// segments, and the file comes back whole.
TEST(PackedLargeFile, AnyNumberOfJobsWritesTheSameArchiveOfAFileOfSeveralSegments) {
  temp_dir dir;
  const fs::path file = dir / "large.bin";
  const bytes data = joined({text_like(1500000, 70), random_bytes(700000, 71), long_runs(600000, 72),
                             text_like(300007, 73)});
  ASSERT_GT(data.size(), 2 * quorvex::pack::segment_bytes + 1);
  write_file(file, data);
  for (const char* level : {"fast", "normal", "max"}) {
    SCOPED_TRACE(level);
    bytes first;
    for (const char* jobs : {"1", "2", "3", "8"}) {
      SCOPED_TRACE(std::string("-j ") + jobs);
      fs::path out = dir / (std::string(level) + "-" + jobs + ".exe");
      cli_result packed = run_cli({"pack", "-o", out.string(), "--level", level, "-j", jobs, "--time-source",
                                   "fixed=2024-02-03T04:05:06Z", "-C", dir.path().string(), "large.bin"});
      ASSERT_EQ(packed.exit_code, 0) << packed.err;
      bytes archive = read_file(out);
      if (first.empty()) {
        first = archive;
        fs::path restored = dir / (std::string("restored-") + level);
        cli_result extracted = run_cli({"extract", out.string(), "-d", restored.string()});
        ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
        EXPECT_TRUE(read_file(restored / "large.bin") == data) << "the restored file differs";
      } else {
        EXPECT_TRUE(archive == first) << archive.size() << " bytes against " << first.size() << " with one job";
      }
    }
  }
}

// The threads start on the files as the walk finds them, input by input;
// the archive holds them in its own order all the same.
TEST_F(PackedTree, InputsNamedInAnyOrderGiveTheSameArchive) {
  const std::vector<std::string> fixed = {"--time-source", "fixed=2024-02-03T04:05:06Z", "-j", "2"};
  bytes sorted = pack("sorted.exe", "normal", fixed, {"data", "empty folder", "empty.txt", "one", "src"});
  bytes reversed = pack("reversed.exe", "normal", fixed, {"src", "one", "empty.txt", "empty folder", "data"});
  bytes nested_first = pack("nested.exe", "normal", fixed,
                            {"src/part5.txt", "one", "data/after.txt", "src", "data", "empty.txt", "empty folder"});
  ASSERT_GT(sorted.size(), 25600u);
  EXPECT_TRUE(sorted == reversed) << sorted.size() << " bytes against " << reversed.size();
  EXPECT_TRUE(sorted == nested_first) << sorted.size() << " bytes against " << nested_first.size();
}

TEST_F(PackedTree, ComesBackThroughExtractAtEveryLevelWithItsBytesAndTimes) {
  const std::map<std::string, std::string> source = tree_of(tree);
  for (const char* level : {"fast", "normal", "max"}) {
    SCOPED_TRACE(level);
    pack(std::string(level) + ".exe", level, {});
    fs::path restored = dir / (std::string("restored-") + level);
    cli_result extracted = run_cli({"extract", (dir / (std::string(level) + ".exe")).string(), "-d", restored.string()});
    ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
    EXPECT_TRUE(tree_of(restored) == source) << "the restored tree differs";
    for (const auto& [name, data] : source) {
      if (name.back() == '/') continue;
      EXPECT_EQ(last_write_of(restored / name), last_write_of(tree / name)) << name;
    }
  }
}

}  // namespace
