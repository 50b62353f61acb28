// The failure exits: the message, which files remain, and the exit code.
#include <gtest/gtest.h>

#include <functional>

#include "platform/failure_exits.h"
#include "archive/archive.h"
#include "extract/run_state.h"
#include "support/archive_fixture.h"
#include "support/cp932.h"
#include "support/scripted_front.h"
#include "support/temp_dir.h"

namespace {

// Where the half-written output stands when the exit runs.
enum class output_state { open, closed, never_opened };

struct exit_case {
  const char* what;
  std::function<void()> leave;
  output_state output;
  int exit_code;
  std::string text;  // code page 932, as the message box shows it
  unsigned flags;
  bool owned;
  bool output_kept;  // the output file still exists afterwards
};

// 301 characters, longer than the 259 the message keeps before "...".
const std::string long_path = std::string(200, 'd') + "\\" + std::string(100, 'f');

// Read, write and damage failures exit with code 1 from an owned box; a folder that cannot be made
// and a size mismatch exit with 0, and only the size mismatches use unowned boxes. Running out of
// memory shows the read-failure text.
const exit_case cases[] = {
    {"a write failure while writing", [] { report_write_failure(); }, output_state::open, 1,
     cp932("ファイルの書き込みに失敗しました。"), 0x10, true, false},
    {"a read failure after the output was closed", [] { report_read_failure(); }, output_state::closed, 1,
     cp932("ファイルの読み込みに失敗しました。"), 0x10, true, true},
    {"a damaged archive while writing", [] { report_damaged_archive(); }, output_state::open, 1,
     cp932("ファイルが壊れています。"), 0x10, true, false},
    {"a damaged archive before any output", [] { report_damaged_archive(); }, output_state::never_opened, 1,
     cp932("ファイルが壊れています。"), 0x10, true, false},
    {"a text that cannot grow", [] { report_out_of_memory(); }, output_state::open, 1,
     cp932("ファイルの読み込みに失敗しました。"), 0x10, true, false},
    {"an unsafe name", [] { report_unsafe_name("..\\evil"); }, output_state::closed, 1,
     cp932("ファイル名が不正です:") + "..\\evil", 0x10, true, true},
    {"a path too long shows what fits, then ...", [] { report_path_too_long(long_path.c_str()); },
     output_state::closed, 1, cp932("パス名が長すぎます:") + long_path.substr(0, 259) + "...", 0x10, true, true},
    {"a folder that cannot be made", [] { folder_failure("C:\\a\\b"); }, output_state::closed, 0,
     cp932("フォルダが作れませんでした:") + "C:\\a\\b", 0x10, true, true},
    {"a file shorter than recorded", [] { report_length_mismatch(message_smaller); }, output_state::never_opened, 0,
     cp932("ファイルのサイズが元々のファイルより小さいです。解凍できません。"), 0x10, false, false},
    {"a file longer than recorded", [] { report_length_mismatch(message_larger); }, output_state::never_opened, 0,
     cp932("ファイルのサイズが元々のファイルより大きいです。このファイルはウイルスに感染している可能性があります。"
           "解凍できません。"),
     0x10, false, false},
};

TEST(FailureExits, EachExitShowsItsMessageClosesTheArchiveAndDeletesOnlyAHalfWrittenFile) {
  for (const exit_case& c : cases) {
    SCOPED_TRACE(c.what);
    use_scripted_front();
    temp_dir dir;
    write_file(dir / "sfx.exe", std::string("archive"));
    write_file(dir / "finished.bin", std::string("done"));
    const std::string archive = logic_path(dir / "sfx.exe");
    const std::string output = logic_path(dir / "out.bin");
    // The files a run has open, named to the exits as the reader and the
    // extraction name theirs.
    platform_file archive_file = {}, output_file = {};
    byte_string output_path = {};
    // Registered before either file is opened; the exits are expected to find them in whatever
    // state they reach by the time the exit runs.
    failure_exits_close(&archive_file);
    failure_exits_delete(&output_file, &output_path);
    platform_files->open_read(&archive_file, archive.c_str());
    ASSERT_EQ(platform_files->io_result(), 0);
    if (c.output != output_state::never_opened) {
      text_assign_c_str(&output_path, output.c_str());
      platform_files->create_write(&output_file, output.c_str());
      // Four bytes make the output a half-written file, which only an exit with the output still
      // open deletes.
      platform_files->write_exact(&output_file, "half", 4);
      if (c.output == output_state::closed) platform_files->close(&output_file);
      ASSERT_EQ(platform_files->io_result(), 0);
    }

    EXPECT_EQ(run_until_exit(c.leave), c.exit_code);
    // Every exit closes the archive.
    EXPECT_FALSE(archive_file.is_open);
    EXPECT_EQ(std::filesystem::exists(dir / "out.bin"), c.output_kept);
    // Only the registered output may be deleted; a finished file beside it stays.
    EXPECT_TRUE(std::filesystem::exists(dir / "finished.bin"));
    ASSERT_EQ(scripted.messages.size(), 1u);
    EXPECT_EQ(scripted.messages[0].text, c.text);
    EXPECT_EQ(scripted.messages[0].flags, c.flags);
    EXPECT_EQ(scripted.messages[0].owned, c.owned);
    platform_files->close(&output_file);
    platform_files->io_result();
    text_release(&output_path);
    // Registered again with null so the exits are left with no pointer to these locals once they
    // go out of scope.
    failure_exits_close(nullptr);
    failure_exits_delete(nullptr, nullptr);
  }
}

}  // namespace
