// A packed file signed with osslsigncode, as it is shipped: the tool lists,
// tests and extracts it; what is not exactly a signature after the archive
// is refused as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/cli_run.h"
#include "support/extraction_fixture.h"
#include "support/signing.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class CliSigned : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir / "stub.bin", pe_stub_image());
    write_file(dir / "in" / "docs" / "a.txt", std::string("alpha\n"));
    write_file(dir / "in" / "b.bin", std::string(9000, 'b'));
    // The comment's length leaves the packed length off the 8-byte boundary,
    // so that signing pads.
    for (std::string comment = "signed"; comment.size() < 16; comment += '+') {
      cli_result packed = run_cli({"pack", "-o", packed_file().string(), "--stub", (dir / "stub.bin").string(),
                                   "--comment", comment, "-C", (dir / "in").string(), "docs", "b.bin"});
      ASSERT_EQ(packed.exit_code, 0) << packed.err;
      if (fs::file_size(packed_file()) % 8 != 0) break;
    }
    ASSERT_NE(fs::file_size(packed_file()) % 8, 0u);
    // An empty string means signing succeeded; anything else is the failure text.
    std::string failed = sign_with_osslsigncode(packed_file(), signed_file(), dir.path());
    ASSERT_EQ(failed, "");
  }

  fs::path packed_file() const { return dir / "packed.exe"; }
  fs::path signed_file() const { return dir / "signed.exe"; }

  temp_dir dir;
};

TEST_F(CliSigned, ASignedFileIsListedTestedAndExtractedLikeThePackedOne) {
  const std::vector<uint8_t> packed = read_file(packed_file());
  const std::vector<uint8_t> signed_bytes = read_file(signed_file());
  // Signing adds more than 8 bytes: the padding and the signature table.
  ASSERT_GT(signed_bytes.size(), packed.size() + 8);
  // Signing changed nothing of the archive itself.
  EXPECT_TRUE(std::equal(packed.begin() + 25600, packed.end(), signed_bytes.begin() + 25600));

  cli_result listed = run_cli({"list", signed_file().string()});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(listed.out, run_cli({"list", packed_file().string()}).out);
  EXPECT_NE(listed.out.find("Comment:   signed"), std::string::npos) << listed.out;

  cli_result tested = run_cli({"test", signed_file().string()});
  EXPECT_EQ(tested.exit_code, 0) << tested.err;
  // 9006 bytes is 6 for "alpha\n" plus 9000 for b.bin.
  EXPECT_EQ(tested.out, signed_file().string() + ": sound: 2 files, 1 folders, 9006 bytes\n");

  cli_result extracted = run_cli({"extract", signed_file().string(), "-d", (dir / "out").string()});
  EXPECT_EQ(extracted.exit_code, 0) << extracted.err;
  EXPECT_EQ(tree_of(dir / "out"), tree_of(dir / "in"));
}

TEST_F(CliSigned, AnythingButTheSignatureAfterTheArchiveKeepsTheSizeRule) {
  const std::vector<uint8_t> signed_bytes = read_file(signed_file());
  const size_t recorded = fs::file_size(packed_file());
  // This is byte 280. Its first u32 is the table's offset, and the next u32 is the table's size.
  const size_t entry = 0x80 + 24 + 96 + 4 * 8;  // the stub's security directory
  // The table starts at the recorded length rounded up to 8; for example, 9001 becomes 9008, and
  // the gap between is padding.
  ASSERT_EQ(get_u32(signed_bytes, entry), (recorded + 7) / 8 * 8) << "where osslsigncode put the table";
  // The table must run exactly to the end of the file.
  ASSERT_EQ(get_u32(signed_bytes, entry + 4), signed_bytes.size() - get_u32(signed_bytes, entry));
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
  } cases[] = {
      {"a byte appended after the signature", [](std::vector<uint8_t>& f) { f.push_back(0); }},
      {"a security directory that ends before the file",
       [&](std::vector<uint8_t>& f) { put_u32(f, entry + 4, get_u32(f, entry + 4) - 8); }},
      {"nonzero padding", [&](std::vector<uint8_t>& f) { f[recorded] = 0x20; }},
  };
  // Each change must be refused by both test and list with exit 4, and the message must quote the
  // file's size and the size the archive records.
  for (const auto& c : cases) {
    std::vector<uint8_t> file = signed_bytes;
    c.change(file);
    write_file(dir / "changed.exe", file);
    for (const char* command : {"test", "list"}) {
      cli_result r = run_cli({command, (dir / "changed.exe").string()});
      EXPECT_EQ(r.exit_code, 4) << c.what << "\n" << r.err;
      EXPECT_NE(r.err.find("changed.exe: the file is " + std::to_string(file.size()) + " bytes long, longer than the " +
                           std::to_string(recorded) + " bytes the archive records"),
                std::string::npos)
          << c.what << "\n" << r.err;
    }
  }
}

}  // namespace
