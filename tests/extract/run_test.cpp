// The extraction run over whole archives: names in both forms, folders,
// files with their times, the overwrite question, cancelling, and streams
// that end too early.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "archive/archive.h"
#include "extract/extract.h"
#include "extract/run_state.h"
#include "platform/posix/posix_files.h"
#include "support/cp932.h"
#include "support/extraction_fixture.h"
#include "support/faulty_files.h"
#include "support/scripted_front.h"

namespace {

using quorvex::pack::file_times;
using quorvex::pack::payload_writer;
using tree = std::map<std::string, std::string>;

// All times zero, for entries whose times a test does not check.
const file_times no_times{};

// A zero-size entry needs no coded bytes.
void add_empty_file(payload_writer& w, const std::string& name, const file_times& times = no_times) {
  w.add_coded_file(name, times, 0, {});
}

// The expanded size is written as the entry's size, so the run knows how many bytes decoding must
// yield.
void add_sample(payload_writer& w, const std::string& name, const coded_sample& sample,
                const file_times& times = no_times) {
  w.add_coded_file(name, times, static_cast<uint32_t>(sample.expanded.size()), sample.coded);
}

// build fills a writer with records; expected is the tree the run should leave behind.
struct name_case {
  const char* what;
  std::function<void(payload_writer&)> build;
  tree expected;
};

TEST(ExtractNames, BothNameFormsResolveAgainstThePreviousName) {
  const std::string hyo = cp932("表");
  const name_case cases[] = {
      {"plain names, a folder and a file in it",
       [](payload_writer& w) {
         w.add_folder("a");
         add_sample(w, "a\\x.txt", coded_one_a());
       },
       {{"a/", ""}, {"a/x.txt", "A"}}},
      {"a first record in the prefix form takes nothing from the empty previous name",
       [](payload_writer& w) {
         // The first record's previous name is empty, so asking for 7 bytes of it yields nothing,
         // and the name is "x.txt" alone.
         w.add_prefix_name(5, "x.txt");
         w.add_file_fields(no_times, 0);
       },
       {{"x.txt", ""}}},
      {"N+2 beyond the previous name takes all of it",
       [](payload_writer& w) {
         add_empty_file(w, "abc");
         // 202 bytes are asked for but "abc" has 3, so all of it is taken, giving "abcdef".
         w.add_prefix_name(200, "def");
         w.add_file_fields(no_times, 0);
       },
       {{"abc", ""}, {"abcdef", ""}}},
      {"an empty rest gives the first N+2 bytes alone",
       [](payload_writer& w) {
         add_empty_file(w, "xy.txt");
         // N=0 takes the first 2 bytes, "xy", and nothing follows.
         w.add_prefix_name(0, "");
         w.add_file_fields(no_times, 0);
       },
       {{"xy.txt", ""}, {"xy", ""}}},
      {"a folder's final backslash and full stop count in the previous name",
       [](payload_writer& w) {
         // The previous name is "a\\b\\." in full. N=2 takes its first four bytes, "a\\b\\",
         // giving "a\\b\\c.txt"; the chain also makes folders a and b.
         w.add_name("a\\b\\.");
         w.add_prefix_name(2, "c.txt");
         // Written by hand like the name: size 5, then the coded bytes.
         w.add_file_fields(no_times, 5);
         w.add_bytes(coded_five_a().coded);
       },
       {{"a/", ""}, {"a/b/", ""}, {"a/b/c.txt", "aaaaa"}}},
      {"the prefix counts bytes, even through a double-byte character",
       [hyo](payload_writer& w) {
         add_empty_file(w, "a" + hyo + "x");
         w.add_prefix_name(0, "\x5C" "b");  // "a" 0x95, then 0x5C "b": a表b
         w.add_file_fields(no_times, 0);
       },
       {{"a表x", ""}, {"a表b", ""}}},
      {"the writer's shorter forms read back as written",
       [hyo](payload_writer& w) {
         // Here the writer picks each form itself, and the shared prefixes run through hyo and its
         // 0x5C trail byte.
         w.add_folder("data\\" + hyo);
         add_sample(w, "data\\" + hyo + "\\one.txt", coded_one_a());
         add_sample(w, "data\\" + hyo + "\\five.txt", coded_five_a());
         add_empty_file(w, "data\\z");
       },
       {{"data/", ""}, {"data/表/", ""}, {"data/表/one.txt", "A"}, {"data/表/five.txt", "aaaaa"}, {"data/z", ""}}},
  };
  for (const name_case& c : cases) {
    extraction_fixture run;
    payload_writer writer;
    c.build(writer);
    EXPECT_EQ(run.extract(writer.bytes()), -1) << c.what;
    EXPECT_EQ(tree_of(run.out()), c.expected) << c.what;
    // Nothing in these archives should raise the cancel flag.
    EXPECT_EQ(run.state().cancel_requested, 0) << c.what;
  }
}

TEST(ExtractNames, ALoneFullStopIsTheDestinationFolderItself) {
  extraction_fixture run;
  payload_writer writer;
  // The record for an empty folder name is the lone full stop. The run takes it as the destination
  // itself, which exists afterwards with nothing made inside.
  writer.add_folder("");
  EXPECT_EQ(run.extract(writer.bytes()), -1);
  EXPECT_TRUE(std::filesystem::is_directory(run.out()));
  EXPECT_TRUE(tree_of(run.out()).empty());
}

TEST(ExtractFiles, AFileGetsItsContentAndTimesAndTheStatusLineNamesIt) {
  extraction_fixture run;
  payload_writer writer;
  // The second value is checked as last_access and the third as last_write.
  const file_times times{filetime_of(1000000000), filetime_of(1200000000, 5000), filetime_of(1300000000, 700)};
  add_sample(writer, "five.txt", coded_five_a(), times);
  ASSERT_EQ(run.extract(writer.bytes()), -1);

  // Stat before reading: a read may move the access time.
  struct stat st;
  ASSERT_EQ(stat((run.out() / "five.txt").c_str(), &st), 0);
  EXPECT_EQ(filetime_of(st.st_atim), times.last_access);
  EXPECT_EQ(filetime_of(st.st_mtim), times.last_write);
  // tree_of reads the file, so it comes after the stat.
  EXPECT_EQ(tree_of(run.out()), (tree{{"five.txt", "aaaaa"}}));
  const std::string path = run.out_text() + "five.txt";
  // Two statuses, each naming the destination text plus the entry name: the first as the entry is
  // reached, the second as it is decoded.
  EXPECT_EQ(scripted.statuses, (std::vector<std::string>{cp932("処理中:") + path, cp932("解凍中:") + path}));
  EXPECT_TRUE(scripted.messages.empty());
  // Both the archive and the output file are closed once the run ends.
  EXPECT_FALSE(run.reader().archive_file.is_open);
  EXPECT_FALSE(run.state().output_file.is_open);
}

TEST(ExtractFiles, AProtectedArchiveExtractsOnceThePasswordHasPassed) {
  extraction_fixture run;
  // The header asks for a password; the typed one matches, so the entries come out as usual.
  run.header.protection_byte = 1;
  run.header.password = "key";
  scripted.typed_password = "key";
  payload_writer writer;
  writer.add_folder("d");
  add_sample(writer, "d\\five.txt", coded_five_a());
  ASSERT_EQ(run.extract(writer.bytes()), -1);
  EXPECT_EQ(tree_of(run.out()), (tree{{"d/", ""}, {"d/five.txt", "aaaaa"}}));
}

TEST(ExtractFiles, AnEmptyFileIsMadeWithItsTimesAndTheNextRecordFollowsItsSize) {
  extraction_fixture run;
  payload_writer writer;
  // Only last_write is checked below, and it is set on a file that got no data.
  const file_times times{0, filetime_of(1400000000), filetime_of(1500000000)};
  add_empty_file(writer, "empty", times);
  add_sample(writer, "after", coded_one_a());
  ASSERT_EQ(run.extract(writer.bytes()), -1);

  EXPECT_EQ(tree_of(run.out()), (tree{{"empty", ""}, {"after", "A"}}));
  struct stat st;
  ASSERT_EQ(stat((run.out() / "empty").c_str(), &st), 0);
  EXPECT_EQ(filetime_of(st.st_mtim), times.last_write);
  // Only "after" pumps, once.
  EXPECT_EQ(scripted.pump_count, 1) << "an empty entry pumps nothing";
}

TEST(ExtractFiles, AFolderEntryLeavesTheStatusLineAlone) {
  extraction_fixture run;
  payload_writer writer;
  add_empty_file(writer, "f");
  writer.add_folder("d");
  ASSERT_EQ(run.extract(writer.bytes()), -1);
  // The file "f" accounts for both statuses; the folder "d" adds none, yet it is still made.
  EXPECT_EQ(scripted.statuses.size(), 2u);
  EXPECT_TRUE(std::filesystem::is_directory(run.out() / "d"));
}

// "old.txt" exists before the run; the archive holds "old.txt", then "next.txt".
class OverwriteQuestion : public ::testing::Test {
 protected:
  void SetUp() override {
    // old.txt holds "old" with access time 100000000 and modify time 200000000, so the tests can
    // tell whether it was replaced.
    write_file(run.out() / "old.txt", std::string("old"));
    struct timespec old_times[2] = {{100000000, 0}, {200000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (run.out() / "old.txt").c_str(), old_times, 0), 0);
    // old.txt's entry carries new_times, so a replaced file shows modify time 1600000000.
    add_sample(writer, "old.txt", coded_five_a(), new_times);
    add_sample(writer, "next.txt", coded_one_a());
    // The paths as the run reports them, with the destination text in front.
    old_path = run.out_text() + "old.txt";
    next_path = run.out_text() + "next.txt";
  }
  // Modify time of old.txt, in whole seconds.
  time_t old_mtime() {
    struct stat st;
    EXPECT_EQ(stat((run.out() / "old.txt").c_str(), &st), 0);
    return st.st_mtime;
  }

  extraction_fixture run;
  payload_writer writer;
  const file_times new_times{0, filetime_of(1600000000), filetime_of(1600000000)};
  std::string old_path, next_path;
};

TEST_F(OverwriteQuestion, NamesThePathAndAsksYesNoCancel) {
  // One reply is enough, since only old.txt already exists.
  scripted.replies = {reply_yes};
  ASSERT_EQ(run.extract(writer.bytes()), -1);
  ASSERT_EQ(scripted.messages.size(), 1u);
  EXPECT_EQ(scripted.messages[0].id, message_overwrite);
  // The full path, then a fixed CP932 sentence.
  EXPECT_EQ(scripted.messages[0].text, old_path + cp932("はすでに存在します。上書きしますか？"));
  EXPECT_EQ(scripted.messages[0].flags, 0x23u);
  EXPECT_TRUE(scripted.messages[0].owned);
}

TEST_F(OverwriteQuestion, YesReplacesTheFile) {
  scripted.replies = {reply_yes};
  ASSERT_EQ(run.extract(writer.bytes()), -1);
  EXPECT_EQ(tree_of(run.out()), (tree{{"old.txt", "aaaaa"}, {"next.txt", "A"}}));
  EXPECT_EQ(old_mtime(), 1600000000);
  // The second status is the decoding one and names old.txt, now being replaced.
  EXPECT_EQ(scripted.statuses[1], cp932("解凍中:") + old_path);
}

// The skipping status takes the place of the decoding one, and the coded data is still read
// through, so next.txt is found and written.
TEST_F(OverwriteQuestion, NoSkipsTheFileButReadsThroughItsData) {
  scripted.replies = {reply_no};
  ASSERT_EQ(run.extract(writer.bytes()), -1);
  EXPECT_EQ(tree_of(run.out()), (tree{{"old.txt", "old"}, {"next.txt", "A"}}));
  EXPECT_EQ(old_mtime(), 200000000);
  EXPECT_EQ(scripted.statuses,
            (std::vector<std::string>{cp932("処理中:") + old_path, cp932("スキップ中:") + old_path,
                                      cp932("処理中:") + next_path, cp932("解凍中:") + next_path}));
  EXPECT_EQ(run.state().cancel_requested, 0);
}

// The run still returns -1, with the flag set; next.txt is never reached, so only one status is
// shown.
TEST_F(OverwriteQuestion, CancelEndsTheRunAtOnceAndTouchesNothing) {
  scripted.replies = {reply_cancel};
  ASSERT_EQ(run.extract(writer.bytes()), -1);
  EXPECT_EQ(run.state().cancel_requested, 1);
  EXPECT_EQ(tree_of(run.out()), (tree{{"old.txt", "old"}}));
  EXPECT_EQ(scripted.statuses, std::vector<std::string>{cp932("処理中:") + old_path});
  EXPECT_FALSE(run.reader().archive_file.is_open);
  // The name, three times and the size; not a byte of the coded data.
  EXPECT_EQ(archive_payload_position(&run.reader()), static_cast<int32_t>(sizeof "old.txt" + 28));
}

// The progress window's Cancel stays usable while the question is open: a
// click there lands before the reply comes back.
volatile uint8_t* cancel_button;
// Answers through the scripted front, then, for the overwrite question only, raises the cancel
// flag before returning, so the run sees the reply and the cancel together.
int reply_after_cancel_click(message_id id, const char* detail) {
  int reply = scripted_user_front.show_message(id, detail);
  if (id == message_overwrite) *cancel_button = 1;
  return reply;
}

struct cancel_click_case {
  int reply;
  tree after;
};

TEST_F(OverwriteQuestion, ACancelClickedWhileItIsOpenTakesEffectAfterTheReply) {
  user_front front = scripted_user_front;
  front.show_message = reply_after_cancel_click;
  // The click sets this run's own cancel flag.
  cancel_button = &run.state().cancel_requested;
  const cancel_click_case cases[] = {
      {reply_yes, {}},                      // opened, so emptied, then deleted
      {reply_no, {{"old.txt", "old"}}},  // skipped as usual
  };
  for (const cancel_click_case& c : cases) {
    // Rewritten in each case, since the Yes case deletes it.
    write_file(run.out() / "old.txt", std::string("old"));
    scripted.replies = {c.reply};
    scripted.messages.clear();
    EXPECT_EQ(run.extract(writer.bytes(), nullptr, &front), -1);
    // The flag stays set by the click in both cases.
    EXPECT_EQ(run.state().cancel_requested, 1);
    EXPECT_EQ(tree_of(run.out()), c.after) << c.reply;
  }
}

// A front's chooser that leaves out the entries whose names start with "s".
bool all_but_s(extraction_run* run) { return text_c_str(&run->record.previous_name)[0] != 's'; }

// Left-out entries are still decoded, so the stream stays in step and "kept.txt" comes out whole.
// No sdir or sub folder is made, the existing s.txt raises no question, and each left-out entry
// gets the skipping status.
TEST(ExtractFiles, AnEntryTheChooserLeavesOutIsDecodedAndSkippedWithoutAQuestionOrAFolder) {
  extraction_fixture run;
  write_file(run.out() / "s.txt", std::string("old"));  // would be asked about
  payload_writer writer;
  writer.add_folder("sdir");
  add_sample(writer, "s.txt", coded_five_a());
  add_sample(writer, "sub\\x", coded_one_a());
  add_sample(writer, "kept.txt", coded_one_a());
  run.state().entry_chooser = all_but_s;
  EXPECT_EQ(run.extract(writer.bytes()), -1);
  EXPECT_EQ(tree_of(run.out()), (tree{{"s.txt", "old"}, {"kept.txt", "A"}}));
  EXPECT_TRUE(scripted.messages.empty());
  const std::string out = run.out_text();
  EXPECT_EQ(scripted.statuses,
            (std::vector<std::string>{cp932("処理中:") + out + "s.txt", cp932("スキップ中:") + out + "s.txt",
                                      cp932("処理中:") + out + "sub\\x", cp932("スキップ中:") + out + "sub\\x",
                                      cp932("処理中:") + out + "kept.txt", cp932("解凍中:") + out + "kept.txt"}));
}

// Finds go through the POSIX layer and are recorded.
std::vector<std::string> looked_up;
// Records each lookup, then answers from the real POSIX layer.
path_kind recording_find(const char* path) {
  looked_up.push_back(path);
  return posix_file_layer.find_path(path);
}
file_layer make_recording_layer() {
  file_layer layer = posix_file_layer;
  layer.find_path = recording_find;
  return layer;
}
const file_layer recording_layer = make_recording_layer();

// Even after No, the chain for "d\\" is walked: the first lookup is the run's check of the full
// path, the last is the chain's "d", and other lookups may lie between.
TEST(ExtractFiles, ASkippedFileStillWalksItsFolderChain) {
  extraction_fixture run;
  write_file(run.out() / "d" / "old.txt", std::string("old"));
  payload_writer writer;
  add_sample(writer, "d\\old.txt", coded_one_a());
  scripted.replies = {reply_no};
  looked_up.clear();
  ASSERT_EQ(run.extract(writer.bytes(), &recording_layer), -1);
  const std::string out = run.out_text();
  ASSERT_GE(looked_up.size(), 2u);
  EXPECT_EQ(looked_up.front(), out + "d\\old.txt") << "the run's own lookup";
  EXPECT_EQ(looked_up.back(), out + "d") << "the last folder of the chain";
}

// "first" is there so the failure follows a finished entry. Yes is given, then writing fails and
// the run returns 1, while the folder x.txt stays.
TEST(ExtractFiles, AnExistingFolderInAFilesPlaceIsAskedAboutThenCannotBeWritten) {
  extraction_fixture run;
  std::filesystem::create_directories(run.out() / "x.txt");
  payload_writer writer;
  add_empty_file(writer, "first");
  add_sample(writer, "x.txt", coded_one_a());
  scripted.replies = {reply_yes};
  EXPECT_EQ(run.extract(writer.bytes()), 1);
  ASSERT_EQ(scripted.messages.size(), 2u);
  EXPECT_EQ(scripted.messages[0].id, message_overwrite);
  EXPECT_EQ(scripted.messages[1].text, cp932("ファイルの書き込みに失敗しました。"));
  EXPECT_EQ(tree_of(run.out()), (tree{{"first", ""}, {"x.txt/", ""}}));
}

// A folder failure returns 0, unlike the 1 of read and write failures, and the message names the
// prefix that is a file.
TEST(ExtractFiles, AFileWhereAParentFolderBelongsEndsTheRunThroughTheFolderFailure) {
  extraction_fixture run;
  write_file(run.out() / "a", std::string("file"));
  payload_writer writer;
  add_sample(writer, "a\\b\\c.txt", coded_one_a());
  EXPECT_EQ(run.extract(writer.bytes()), 0);
  ASSERT_EQ(scripted.messages.size(), 1u);
  EXPECT_EQ(scripted.messages[0].text, cp932("フォルダが作れませんでした:") + run.out_text() + "a");
  EXPECT_FALSE(run.reader().archive_file.is_open);
}

// Three files; Cancel is pressed at the pump of the second one.
class CancelInProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    add_sample(writer, "first.txt", coded_one_a());
    add_sample(writer, "second.txt", coded_five_a());
    add_sample(writer, "third.txt", coded_one_a());
    // The hook captures this so it reaches the fixture's run state; the flag goes up during
    // second.txt.
    scripted.on_pump = [this] {
      if (scripted.pump_count == 2) run.state().cancel_requested = 1;
    };
  }
  extraction_fixture run;
  payload_writer writer;
};

// second.txt is deleted and third.txt is never made, yet the run returns -1 with the flag set.
TEST_F(CancelInProgress, DeletesTheFileBeingWrittenAndKeepsTheEarlierOnes) {
  ASSERT_EQ(run.extract(writer.bytes()), -1);
  EXPECT_EQ(run.state().cancel_requested, 1);
  EXPECT_EQ(tree_of(run.out()), (tree{{"first.txt", "A"}}));
  EXPECT_FALSE(run.state().output_file.is_open);
  EXPECT_FALSE(run.reader().archive_file.is_open);
}

// Answered No, second.txt is only read through, so the cancel during it has no output file to
// delete and the old content survives.
TEST_F(CancelInProgress, DuringASkippedFileDeletesNothing) {
  write_file(run.out() / "second.txt", std::string("kept"));
  scripted.replies = {reply_no};
  ASSERT_EQ(run.extract(writer.bytes()), -1);
  EXPECT_EQ(run.state().cancel_requested, 1);
  EXPECT_EQ(tree_of(run.out()), (tree{{"first.txt", "A"}, {"second.txt", "kept"}}));
}

TEST(ExtractStream, AStreamThatEndsInsideARecordEndsTheRunAtTheNextRead) {
  payload_writer head;
  head.add_folder("d");
  add_sample(head, "d\\done.txt", coded_one_a());
  // kept is the length of the folder and done.txt records; name_end is where cut.txt's name record
  // ends, measured with the writer's own name_record.
  const size_t kept = head.bytes().size();
  add_sample(head, "d\\cut.txt", coded_five_a());
  const size_t name_end = kept + quorvex::pack::name_record("d\\done.txt", "d\\cut.txt").size();
  const size_t full = head.bytes().size();
  // +10 and +26 past the name's end fall inside the times and inside the size, which together take
  // 28 bytes.
  struct {
    const char* what;
    size_t length;
  } cases[] = {
      {"inside the name", kept + 4},
      {"inside the times", name_end + 10},
      {"inside the size", name_end + 26},
      {"inside the coded data", full - 1},
  };
  for (const auto& c : cases) {
    extraction_fixture run;
    // Only the first length bytes of the payload are kept.
    std::vector<uint8_t> payload(head.bytes().begin(), head.bytes().begin() + static_cast<std::ptrdiff_t>(c.length));
    // A short stream ends with 1 and one read-failure message. done.txt stays whole, and no
    // cut.txt is left even when the cut falls inside its data.
    EXPECT_EQ(run.extract(payload), 1) << c.what;
    ASSERT_EQ(scripted.messages.size(), 1u) << c.what;
    EXPECT_EQ(scripted.messages[0].text, cp932("ファイルの読み込みに失敗しました。")) << c.what;
    EXPECT_EQ(tree_of(run.out()), (tree{{"d/", ""}, {"d/done.txt", "A"}})) << c.what;
  }
}

struct fault_case {
  const char* what;
  fault_plan plan;
  tree remains;
};

TEST(ExtractStream, AFailingOutputFileEndsTheRunAndDeletesItWhileOpen) {
  // Each count of 2 lets the first call through, so "a" is finished. "b" is deleted while open,
  // except when its close fails: then it counts as closed and stays whole. "c" is never made.
  const fault_case cases[] = {
      {"the times cannot be set", [] { fault_plan p; p.fail_set_times = 2; return p; }(), {{"a", "A"}}},
      {"the write fails", [] { fault_plan p; p.fail_write = 2; return p; }(), {{"a", "A"}}},
      {"the file cannot be created", [] { fault_plan p; p.fail_create_write = 2; return p; }(), {{"a", "A"}}},
      {"the close fails: the file counts as closed", [] { fault_plan p; p.fail_close_output = 2; return p; }(),
       {{"a", "A"}, {"b", "aaaaa"}}},
  };
  for (const fault_case& c : cases) {
    extraction_fixture run;
    payload_writer writer;
    add_sample(writer, "a", coded_one_a());
    add_sample(writer, "b", coded_five_a());
    add_sample(writer, "c", coded_one_a());
    // The fault plan is global, so it is cleared before each case.
    reset_faults();
    faults = c.plan;
    EXPECT_EQ(run.extract(writer.bytes(), &faulty_file_layer), 1) << c.what;
    ASSERT_EQ(scripted.messages.size(), 1u) << c.what;
    EXPECT_EQ(scripted.messages[0].id, message_write_failure) << c.what;
    EXPECT_EQ(tree_of(run.out()), c.remains) << c.what;
  }
  // Cleared again after the loop, so later tests see a layer without faults.
  reset_faults();
}

}  // namespace
