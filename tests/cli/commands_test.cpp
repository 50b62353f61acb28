// The portable tool without a terminal: what list, test and extract print,
// what they make, and their exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "archive/format.h"
#include "support/archive_fixture.h"
#include "support/cli_run.h"
#include "support/cp932.h"
#include "support/extraction_fixture.h"
#include "support/temp_dir.h"

namespace {

using quorvex::pack::file_times;
using quorvex::pack::header_fields;
using quorvex::pack::payload_writer;
using tree = std::map<std::string, std::string>;

// 2016-02-15 08:53:20 UTC and 2020-09-13 12:26:40 UTC.
const file_times sample_times{filetime_of(1400000000), filetime_of(1455526400), filetime_of(1600000000)};

// A folder, a file in it, and a file in a folder with a Japanese name.
std::vector<uint8_t> sample_payload() {
  // The file records hold coded data, whose contents the extract tests expect as "A" and "aaaaa".
  // No folder record is added for 表, yet extract makes 表/ as the parent of 表/five.
  payload_writer writer;
  writer.add_folder("docs");
  writer.add_coded_file("docs\\a.txt", sample_times, 1, coded_one_a().coded);
  writer.add_coded_file(cp932("表\\five"), sample_times, 5, coded_five_a().coded);
  return writer.take();
}

header_fields sample_header() {
  header_fields header;
  header.comment = cp932("ようこそ") + "\r\nsecond line";
  header.launch_target = "docs\\a.txt";
  return header;
}

// A folder for archives and what the tool makes.
struct archive_room {
  // Writes into this room's temp folder and returns the path. Calls under the same name replace
  // the earlier file.
  std::string write_archive(const std::vector<uint8_t>& payload, const header_fields& header = {},
                            const std::string& name = "archive.exe") {
    write_file(dir / name, archive_file_bytes(header, payload));
    return (dir / name).string();
  }
  std::string write_sample() { return write_archive(sample_payload(), sample_header()); }
  temp_dir dir;
};

// Tests use the room's helpers directly. The exit cases each make a room of their own.
class CliCommands : public ::testing::Test, public archive_room {};

TEST_F(CliCommands, ListShowsTheHeaderThenOneLinePerEntry) {
  cli_result r = run_cli({"list", write_sample()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Each entry line has a 16-wide type column, the size, two spaces, a 19-character time or '-',
  // then two spaces before the name, at column 40.
  EXPECT_EQ(r.out,
            "Comment:   ようこそ\n"
            "           second line\n"
            "Launch:    docs/a.txt\n"
            "Protected: no\n"
            "dir             -  -                    docs/\n"
            "file            1  2020-09-13 12:26:40  docs/a.txt\n"
            "file            5  2020-09-13 12:26:40  表/five\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(CliCommands, ListJsonGivesOneObjectPerLineWithFiletimes) {
  cli_result r = run_cli({"list", "--json", write_sample()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Built from sample_times so the expected JSON follows that constant. The folder, added without
  // times, lists null for all three.
  const std::string times = "\"creation\":" + std::to_string(sample_times.creation) +
                            ",\"access\":" + std::to_string(sample_times.last_access) +
                            ",\"write\":" + std::to_string(sample_times.last_write);
  EXPECT_EQ(r.out,
            "{\"comment\":\"ようこそ\\u000d\\u000asecond line\",\"launch\":\"docs/a.txt\",\"protected\":false}\n"
            "{\"name\":\"docs\",\"type\":\"dir\",\"size\":0,\"creation\":null,\"access\":null,\"write\":null}\n"
            "{\"name\":\"docs/a.txt\",\"type\":\"file\",\"size\":1," + times + "}\n"
            "{\"name\":\"表/five\",\"type\":\"file\",\"size\":5," + times + "}\n");
}

TEST_F(CliCommands, ListShowsTheHeaderOfAProtectedArchiveBeforeItAsksForThePassword) {
  header_fields header = sample_header();
  header.protection_byte = 1;
  header.password = "secret";
  std::string archive = write_archive(sample_payload(), header);
  cli_result without = run_cli({"list", "--json", archive});
  // Exit code 3 for the missing password, yet the header line is already on stdout. Only the first
  // line is compared.
  EXPECT_EQ(without.exit_code, 3);
  EXPECT_EQ(without.out.substr(0, without.out.find('\n')),
            "{\"comment\":\"ようこそ\\u000d\\u000asecond line\",\"launch\":\"docs/a.txt\",\"protected\":true}");
  EXPECT_NE(without.err.find("give its password with --password-file, QUORVEX_PASSWORD or -p"), std::string::npos)
      << without.err;

  cli_result with = run_cli({"list", archive, "-p", "secret"});
  EXPECT_EQ(with.exit_code, 0) << with.err;
  EXPECT_NE(with.out.find("Protected: yes\n"), std::string::npos);
  EXPECT_NE(with.out.find("表/five"), std::string::npos);
}

TEST_F(CliCommands, TestDecodesEverythingAndWritesNothing) {
  std::string archive = write_sample();
  temp_dir work;
  cli_result r = run_cli({"test", archive}, work.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // 6 bytes is the two files' 1 + 5. Running in an empty work folder shows that test writes
  // nothing there.
  EXPECT_EQ(r.out, archive + ": sound: 2 files, 1 folders, 6 bytes\n");
  EXPECT_TRUE(tree_of(work.path()).empty());
}

TEST_F(CliCommands, ExtractMakesTheTreeWithItsTimesInTheGivenOrTheCurrentFolder) {
  std::string archive = write_sample();
  // "new/dest" does not exist yet, so extract has to make every missing folder of the destination.
  cli_result r = run_cli({"extract", archive, "-d", (dir / "new" / "dest").string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const tree expected{{"docs/", ""}, {"docs/a.txt", "A"}, {"表/", ""}, {"表/five", "aaaaa"}};
  struct stat st;
  ASSERT_EQ(stat((dir / "new" / "dest" / "表" / "five").c_str(), &st), 0);
  // Compares the extracted file's mtime, turned into a FILETIME, with the recorded last-write
  // time.
  EXPECT_EQ(filetime_of(st.st_mtim), sample_times.last_write);
  EXPECT_EQ(tree_of(dir / "new" / "dest"), expected);

  temp_dir work;
  EXPECT_EQ(run_cli({"extract", archive}, work.path()).exit_code, 0);
  EXPECT_EQ(tree_of(work.path()), expected);
}

TEST_F(CliCommands, ExtractOverwritesAlwaysOrNeverAsTold) {
  std::string archive = write_sample();
  write_file(dir / "out" / "docs" / "a.txt", std::string("old"));
  // "never" keeps the old docs/a.txt but still writes 表/five, which did not exist.
  EXPECT_EQ(run_cli({"extract", archive, "-d", (dir / "out").string(), "--overwrite", "never"}).exit_code, 0);
  EXPECT_EQ(tree_of(dir / "out")["docs/a.txt"], "old");
  EXPECT_EQ(tree_of(dir / "out")["表/five"], "aaaaa");
  EXPECT_EQ(run_cli({"extract", archive, "-d", (dir / "out").string(), "--overwrite", "always"}).exit_code, 0);
  EXPECT_EQ(tree_of(dir / "out")["docs/a.txt"], "A");
}

TEST_F(CliCommands, OptionsAreReadInEveryFormGetoptKnowsAndDashDashEndsThem) {
  header_fields header = sample_header();
  header.protection_byte = 1;
  header.password = "secret";
  const std::string archive = write_archive(sample_payload(), header);
  write_file(dir / "password", std::string("secret\n"));
  const std::string password_file = (dir / "password").string();
  // "--pass" no longer names one option (--password, --password-file); a
  // name cut short is taken while it stays unique.
  const std::vector<std::vector<std::string>> forms = {
      {"list", archive, "-p", "secret"},
      {"list", "-psecret", archive},
      {"list", "--password=secret", archive},
      {"list", "--password-f", password_file, archive},
      {"list", "-p", "secret", "--", archive},
  };
  // The first form's output is the reference. Each form, including the first, must give exit 0 and
  // the same stdout.
  const cli_result first = run_cli(forms[0]);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_NE(first.out.find("Protected: yes\n"), std::string::npos) << first.out;
  for (const std::vector<std::string>& form : forms) {
    cli_result r = run_cli(form);
    EXPECT_EQ(r.exit_code, 0) << form[1] << "\n" << r.err;
    EXPECT_EQ(r.out, first.out) << form[1];
  }
  // After "--" a leading '-' is a pattern's.
  cli_result after_dash_dash = run_cli({"list", "-p", "secret", "--", archive, "-p"});
  // After "--", "-p" is a PATTERN that matches nothing, so exit 2 and a message naming it.
  EXPECT_EQ(after_dash_dash.exit_code, 2);
  EXPECT_NE(after_dash_dash.err.find("no entry matches the pattern -p"), std::string::npos) << after_dash_dash.err;
}

TEST_F(CliCommands, HelpShowsTheCommandsUsageOnStdout) {
  for (const std::string command : {"list", "test", "extract", "pack"}) {
    for (const std::string help : {"-h", "--help"}) {
      // An unknown option after the help flag still gives exit 0, usage on stdout, and nothing on
      // stderr.
      cli_result r = run_cli({command, help, "--unknown-after-help"});
      EXPECT_EQ(r.exit_code, 0) << command << " " << help << "\n" << r.err;
      EXPECT_EQ(r.out.rfind("usage: quorvex " + command + " ", 0), 0u) << r.out;
      EXPECT_EQ(r.err, "");
    }
  }
}

struct exit_case {
  const char* what;
  // Takes the room so a case can write the files it needs before naming them in its arguments.
  std::function<std::vector<std::string>(archive_room&)> arguments;
  int exit_code;
  std::string says;  // part of stderr
};

// Takes the bytes by value and flips the low bit of one byte in the copy. at() throws if the
// offset is past the end.
std::vector<uint8_t> flipped(std::vector<uint8_t> bytes, size_t at) {
  bytes.at(at) ^= 0x01;
  return bytes;
}

TEST_F(CliCommands, EveryFailureHasItsExitCodeAndAMessageThatNamesWhatFailed) {
  const exit_case cases[] = {
      {"no command arguments", [](archive_room&) { return std::vector<std::string>{"extract"}; }, 2, "no ARCHIVE given"},
      {"an unknown option",
       [](archive_room& t) { return std::vector<std::string>{"test", t.write_sample(), "--frob"}; }, 2, "unknown option"},
      {"--quiet for list",
       [](archive_room& t) { return std::vector<std::string>{"list", t.write_sample(), "-q"}; }, 2,
       "--quiet is an option of test and extract"},
      {"--quiet and --verbose together",
       [](archive_room& t) { return std::vector<std::string>{"extract", t.write_sample(), "-qv"}; }, 2,
       "--quiet and --verbose exclude each other"},
      {"an empty pattern",
       [](archive_room& t) { return std::vector<std::string>{"list", t.write_sample(), ""}; }, 2,
       "an empty PATTERN"},
      {"a wrong --overwrite",
       [](archive_room& t) { return std::vector<std::string>{"extract", t.write_sample(), "--overwrite", "maybe"}; }, 2,
       "ask, always or never"},
      {"no such file", [](archive_room& t) { return std::vector<std::string>{"list", (t.dir / "none.exe").string()}; }, 2,
       "none.exe: No such file"},
      {"a bare stub",
       [](archive_room& t) {
         write_file(t.dir / "stub.exe", fake_stub_image());
         return std::vector<std::string>{"list", (t.dir / "stub.exe").string()};
       },
       2, "stub.exe: no archive attached"},
      {"a protected archive without -p",
       [](archive_room& t) {
         header_fields h;
         h.protection_byte = 1;
         h.password = "pw";
         return std::vector<std::string>{"extract", t.write_archive(sample_payload(), h), "-d",
                                         (t.dir / "out").string()};
       },
       3, "archive.exe: the archive is protected"},
      {"a wrong password",
       [](archive_room& t) {
         header_fields h;
         // The password "PW" differs from "pw" only in case, so the password comparison must see
         // case.
         h.protection_byte = 3;
         h.password = "pw";
         return std::vector<std::string>{"test", t.write_archive(sample_payload(), h), "-p", "PW"};
       },
       3, "archive.exe: wrong password"},
      {"a file cut short",
       [](archive_room& t) {
         std::vector<uint8_t> bytes = archive_file_bytes({}, sample_payload());
         // One byte short or (below) one byte long: both get exit code 4 and a message about the
         // file's size.
         bytes.pop_back();
         write_file(t.dir / "cut.exe", bytes);
         return std::vector<std::string>{"test", (t.dir / "cut.exe").string()};
       },
       4, "cut.exe: the file is"},
      {"a file with a byte appended",
       [](archive_room& t) {
         std::vector<uint8_t> bytes = archive_file_bytes({}, sample_payload());
         bytes.push_back(0);
         write_file(t.dir / "long.exe", bytes);
         return std::vector<std::string>{"test", (t.dir / "long.exe").string()};
       },
       4, "long.exe: the file is"},
      {"a damaged block",
       [](archive_room& t) {
         // Flips one bit at a fixed offset. The expected message places the damage in block 1's
         // CRC.
         write_file(t.dir / "bad.exe", flipped(archive_file_bytes({}, sample_payload()), 25600 + 9));
         return std::vector<std::string>{"test", (t.dir / "bad.exe").string()};
       },
       1, "bad.exe: the archive is damaged: block 1 fails its CRC check"},
      {"a stream that ends inside a record",
       [](archive_room& t) {
         std::vector<uint8_t> payload = sample_payload();
         // Dropping the last two payload bytes makes the record stream end inside its last record.
         payload.resize(payload.size() - 2);
         return std::vector<std::string>{"test", t.write_archive(payload)};
       },
       1, "ends too early"},
      {"an existing file and no terminal",
       [](archive_room& t) {
         write_file(t.dir / "out" / "docs" / "a.txt", std::string("old"));
         return std::vector<std::string>{"extract", t.write_sample(), "-d", (t.dir / "out").string()};
       },
       5, "out/docs/a.txt already exists; give --overwrite always or --overwrite never"},
      {"a destination that is a file",
       [](archive_room& t) {
         write_file(t.dir / "plain", std::string("x"));
         return std::vector<std::string>{"extract", t.write_sample(), "-d", (t.dir / "plain").string()};
       },
       5, "plain: not a folder"},
      {"a folder in a file's place",
       [](archive_room& t) {
         // A folder where docs/a.txt must go fails the write even with --overwrite always.
         std::filesystem::create_directories(t.dir / "out" / "docs" / "a.txt");
         return std::vector<std::string>{"extract", t.write_sample(), "-d", (t.dir / "out").string(), "--overwrite",
                                         "always"};
       },
       5, "cannot write "},
      {"a file in a folder's place",
       [](archive_room& t) {
         write_file(t.dir / "out" / "docs", std::string("x"));
         return std::vector<std::string>{"extract", t.write_sample(), "-d", (t.dir / "out").string()};
       },
       5, "cannot make the folder "},
      {"an unsafe name",
       [](archive_room& t) {
         payload_writer w;
         w.add_coded_file("..\\evil.txt", {}, 1, coded_one_a().coded);
         return std::vector<std::string>{"extract", t.write_archive(w.take()), "-d", (t.dir / "out").string()};
       },
       6, "refusing the entry ../evil.txt"},
      {"a path too long",
       [](archive_room& t) {
         payload_writer w;
         // 150 + 1 + 150 = 301 bytes, past the 259 the message names.
         w.add_coded_file(std::string(150, 'a') + "\\" + std::string(150, 'b'), {}, 1, coded_one_a().coded);
         return std::vector<std::string>{"extract", t.write_archive(w.take()), "-d", (t.dir / "out").string()};
       },
       5, "the path is longer than 259 bytes"},
  };
  // Each case gets a fresh room and an empty work folder as its current folder. No failure may
  // leave anything there, and every message must start with "quorvex: ".
  for (const exit_case& c : cases) {
    archive_room room;
    temp_dir work;
    cli_result r = run_cli(c.arguments(room), work.path());
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("quorvex: ", 0), 0u) << c.what << "\n" << r.err;
    EXPECT_TRUE(tree_of(work.path()).empty()) << c.what;
  }
}

// Records in both name forms, with code page 932 names among them: the
// second byte of 表 (0x95 0x5C) is the byte of a backslash.
std::vector<uint8_t> choice_payload(int* plain_records, int* prefix_records) {
  // Both counts come from name_record against the writer's previous name, before each entry is
  // added, so they follow the chain the writer builds. Folders are given as name + "\\.".
  payload_writer w;
  const std::pair<std::string, bool> entries[] = {
      {"docs", true},           {"docs\\a.txt", false},         {"docs\\sub", true},
      {"docs\\sub\\b.md", false}, {"empty", true},                {"top.txt", false},
      {cp932("表"), true},      {cp932("表\\c.txt"), false},    {cp932("表\\表.txt"), false},
  };
  for (const auto& [name, is_folder] : entries) {
    std::vector<uint8_t> record = quorvex::pack::name_record(w.previous_name(), is_folder ? name + "\\." : name);
    // Bumps the counter for the form this record took. The test asserts both counts are above
    // zero, so both forms are read.
    ++*(record[0] == prefix_mark ? prefix_records : plain_records);
    if (is_folder) {
      w.add_folder(name);
    } else {
      w.add_coded_file(name, sample_times, 1, coded_one_a().coded);
    }
  }
  return w.take();
}

// The names of list's text lines, after the header.
std::vector<std::string> listed_names(const std::string& out) {
  std::vector<std::string> names;
  std::istringstream lines(out);
  std::string line;
  // Skips the three header lines list prints before the entries.
  for (int header = 0; header < 3 && std::getline(lines, line);) ++header;
  while (std::getline(lines, line)) names.push_back(line.substr(40));
  return names;
}

struct choice_case {
  std::vector<std::string> choice;  // PATTERNs and --exclude
  std::vector<std::string> listed;  // by list, in order; folders end in '/'
  std::vector<std::string> made;    // by extract, sorted; folders end in '/'
};

TEST_F(CliCommands, PatternsAndExclusionsChooseTheEntriesListedCountedAndWritten) {
  int plain = 0, prefix = 0;
  const std::string archive = write_archive(choice_payload(&plain, &prefix));
  ASSERT_GT(plain, 0);
  ASSERT_GT(prefix, 0);
  const choice_case cases[] = {
      {{"docs"}, {"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.md"}, {"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.md"}},
      {{"docs/"}, {"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.md"}, {"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.md"}},
      {{"docs/*.txt"}, {"docs/a.txt"}, {"docs/", "docs/a.txt"}},
      {{"*.txt"}, {"top.txt"}, {"top.txt"}},
      {{"表"}, {"表/", "表/c.txt", "表/表.txt"}, {"表/", "表/c.txt", "表/表.txt"}},
      {{"表/表.txt"}, {"表/表.txt"}, {"表/", "表/表.txt"}},
      {{"?/c.txt", "empty"}, {"empty/", "表/c.txt"}, {"empty/", "表/", "表/c.txt"}},
      {{"docs", "--exclude", "sub"}, {"docs/", "docs/a.txt"}, {"docs/", "docs/a.txt"}},
      {{"--exclude", "*.txt", "--exclude", "表"}, {"docs/", "docs/sub/", "docs/sub/b.md", "empty/"},
       {"docs/", "docs/sub/", "docs/sub/b.md", "empty/"}},
  };
  for (const choice_case& c : cases) {
    const std::string what = ::testing::PrintToString(c.choice);
    auto with_choice = [&](std::vector<std::string> arguments) {
      arguments.insert(arguments.end(), c.choice.begin(), c.choice.end());
      return arguments;
    };
    cli_result listed = run_cli(with_choice({"list", archive}));
    EXPECT_EQ(listed.exit_code, 0) << what << "\n" << listed.err;
    EXPECT_EQ(listed_names(listed.out), c.listed) << what;

    // Every file in the payload is one byte, so test's byte count equals its file count.
    size_t folders = 0;
    for (const std::string& name : c.listed) folders += name.back() == '/';
    const size_t files = c.listed.size() - folders;
    cli_result tested = run_cli(with_choice({"test", archive}));
    EXPECT_EQ(tested.exit_code, 0) << what << "\n" << tested.err;
    EXPECT_EQ(tested.out, archive + ": sound: " + std::to_string(files) + " files, " + std::to_string(folders) +
                              " folders, " + std::to_string(files) + " bytes\n")
        << what;

    const std::filesystem::path out = dir / "out";
    // Emptied before each case so the made list holds only this choice's entries.
    std::filesystem::remove_all(out);
    cli_result extracted = run_cli(with_choice({"extract", archive, "-d", out.string()}));
    EXPECT_EQ(extracted.exit_code, 0) << what << "\n" << extracted.err;
    std::vector<std::string> made;
    for (const auto& [name, content] : tree_of(out)) {
      made.push_back(name);
      EXPECT_EQ(content, name.back() == '/' ? "" : "A") << what << " " << name;
    }
    EXPECT_EQ(made, c.made) << what;
  }
}

TEST_F(CliCommands, APatternThatMatchesNothingIsNamedAndGivesExitCode2UnlessAFailureCameFirst) {
  const std::string archive = write_sample();
  const std::filesystem::path out = dir / "out";
  // "nothing*" and the unclosed "[x" match nothing, and both are named in order. "docs" still
  // extracts, and the exit code is 2.
  cli_result extracted = run_cli({"extract", "-q", archive, "-d", out.string(), "nothing*", "docs", "[x"});
  EXPECT_EQ(extracted.exit_code, 2);
  EXPECT_EQ(extracted.err, "quorvex: " + archive + ": no entry matches the pattern nothing*\n" +
                               "quorvex: " + archive + ": no entry matches the pattern [x\n");
  EXPECT_EQ(tree_of(out), (tree{{"docs/", ""}, {"docs/a.txt", "A"}})) << "what a pattern took is written";

  cli_result listed = run_cli({"list", archive, "nothing"});
  EXPECT_EQ(listed.exit_code, 2);
  EXPECT_NE(listed.err.find("no entry matches the pattern nothing"), std::string::npos) << listed.err;

  write_file(dir / "bad.exe", flipped(archive_file_bytes({}, sample_payload()), 25600 + 9));
  // The damaged block is exit code 1, and the unmatched pattern is then not reported.
  cli_result damaged = run_cli({"test", (dir / "bad.exe").string(), "nothing"});
  EXPECT_EQ(damaged.exit_code, 1);
  EXPECT_EQ(damaged.err.find("nothing"), std::string::npos) << damaged.err;
}

TEST_F(CliCommands, QuietPrintsNothingButErrorsAndVerboseNamesWhatIsWritten) {
  const std::string archive = write_sample();
  const std::string out = (dir / "out").string();
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"test", "-q", archive}, {"extract", "--quiet", archive, "-d", out}}) {
    cli_result r = run_cli(arguments);
    EXPECT_EQ(r.exit_code, 0) << arguments[0] << "\n" << r.err;
    EXPECT_EQ(r.out, "") << arguments[0];
    EXPECT_EQ(r.err, "") << arguments[0];
  }
  // Out already holds the files, so even quiet prints the refusal and exits 5.
  cli_result refused = run_cli({"extract", "-q", archive, "-d", out});
  EXPECT_EQ(refused.exit_code, 5);
  EXPECT_NE(refused.err.find("already exists"), std::string::npos) << refused.err;

  std::filesystem::remove_all(dir / "out");
  cli_result verbose = run_cli({"extract", "-v", archive, "-d", out});
  EXPECT_EQ(verbose.exit_code, 0) << verbose.err;
  EXPECT_EQ(verbose.out, "docs/\ndocs/a.txt\n表/five\n");
  // A file kept is not written, so not named.
  write_file(dir / "out" / "docs" / "a.txt", std::string("old"));
  // 表/five is left from the verbose run above, and "never" keeps both files. Only the folder docs/
  // is named.
  cli_result kept = run_cli({"extract", "-v", archive, "-d", out, "--overwrite", "never"});
  EXPECT_EQ(kept.exit_code, 0) << kept.err;
  EXPECT_EQ(kept.out, "docs/\n");
}

// The decoder tests the recorded size between symbols, so a match can carry a
// file past it; the stub then writes every byte decoded.
TEST_F(CliCommands, TestAndExtractAgreeOnAFileThatDecodesPastItsRecordedSize) {
  payload_writer w;
  // Recorded as 2 bytes, but decodes to 5. test counts the recorded sizes, 2 + 1 = 3 bytes, and
  // warns. extract writes all 5 bytes with the same warning.
  w.add_coded_file("five", {}, 2, coded_five_a().coded);  // a literal, then a match of four
  w.add_coded_file("next", {}, 1, coded_one_a().coded);
  const std::string archive = write_archive(w.take());
  const std::string warning =
      "quorvex: warning: " + archive + ": the entry five decodes to 5 bytes, but its record says 2";

  cli_result tested = run_cli({"test", archive});
  EXPECT_EQ(tested.exit_code, 0) << tested.err;
  EXPECT_EQ(tested.out, archive + ": sound: 2 files, 0 folders, 3 bytes\n");
  EXPECT_EQ(tested.err.rfind(warning, 0), 0u) << tested.err;

  cli_result extracted = run_cli({"extract", archive, "-d", (dir / "out").string()});
  EXPECT_EQ(extracted.exit_code, tested.exit_code) << extracted.err;
  EXPECT_EQ(extracted.err, tested.err);
  EXPECT_EQ(tree_of(dir / "out"), (tree{{"five", "aaaaa"}, {"next", "A"}}));

  cli_result quiet = run_cli({"test", "-q", archive});
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.out + quiet.err, "");
}

TEST_F(CliCommands, NamesWithControlBytesCannotDriveTheTerminal) {
  payload_writer w;
  // The name holds an ESC byte and a clear-screen sequence. Extract refuses it with exit 6, and
  // stderr shows the byte as \x1B, never raw.
  w.add_coded_file("a\x1b[2Jb", {}, 1, coded_one_a().coded);
  cli_result r = run_cli({"extract", write_archive(w.take()), "-d", (dir / "out").string()});
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_NE(r.err.find("a\\x1B[2Jb"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
}

}  // namespace
