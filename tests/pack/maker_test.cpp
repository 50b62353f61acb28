// The maker as a library: what it tells its observer, in what order, and the
// file it makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pack/container.h"
#include "pack/maker.h"
#include "support/temp_dir.h"

namespace {

using namespace quorvex::pack;

class recording_observer : public maker_observer {
 public:
  void stub_chosen(const stub_choice& stub) override {
    events.push_back("stub " + stub.path);
  }
  void warning(const std::string& text) override { events.push_back("warning " + text); }
  void packing_starts(uint64_t total_bytes) override { events.push_back("packing " + std::to_string(total_bytes)); }
  void entry_starts(const tree_entry& entry) override {
    events.push_back("entry " + entry.shown);
    coded_at_entry.push_back(coded.empty() ? 0 : coded.back());
  }
  void bytes_coded(uint64_t bytes) override { coded.push_back(bytes); }
  void entries_packed() override { events.push_back("all packed"); }

  std::vector<std::string> events;
  std::vector<uint64_t> coded;           // every count of bytes coded
  std::vector<uint64_t> coded_at_entry;  // the last count as each entry started
};

TEST(PackMaker, TheObserverHearsTheStubTheWarningsAndEveryEntryInOrder) {
  temp_dir dir;
  write_file(dir / "stub.bin", std::string(stub_size, '.'));
  write_file(dir / "in/a.txt", "abc");
  write_file(dir / "in/Sub/x", "x");
  write_file(dir / "in/sub/c.txt", "12345");
  maker_options options;
  options.output = (dir / "out.exe").string();
  options.inputs = {{dir.path().string(), "in"}};
  options.stub = (dir / "stub.bin").string();
  recording_observer observer;
  maker_result result = make_self_extractor(options, observer);

  EXPECT_EQ(observer.events,
            (std::vector<std::string>{
                "stub " + options.stub,
                "warning 'in/Sub/' and 'in/sub/' differ only in letter case: they are one name on Windows",
                "packing 9",
                "entry in/",
                "entry in/Sub/",
                "entry in/Sub/x",
                "entry in/a.txt",
                "entry in/sub/",
                "entry in/sub/c.txt",
                "all packed",
            }));
  // Progress by bytes coded: never back, each file counted before the next
  // entry goes in (files may be coded ahead), all of them in the end.
  EXPECT_TRUE(std::is_sorted(observer.coded.begin(), observer.coded.end()));
  const std::vector<uint64_t> before = {0, 0, 0, 1, 4, 4};  // bytes of the files before each entry
  ASSERT_EQ(observer.coded_at_entry.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_GE(observer.coded_at_entry[i], before[i]) << i;
  ASSERT_FALSE(observer.coded.empty());
  EXPECT_EQ(observer.coded.back(), 9u);
  EXPECT_EQ(result.folders, 3u);
  EXPECT_EQ(result.files, 3u);
  EXPECT_EQ(result.bytes_in, 9u);
  std::vector<uint8_t> made = read_file(dir / "out.exe");
  EXPECT_EQ(result.bytes_out, made.size());
  EXPECT_EQ(std::string(made.begin(), made.begin() + stub_size), std::string(stub_size, '.'));
}

}  // namespace
