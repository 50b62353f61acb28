/*
 * Drives walk_inputs over real trees made in temporary folders and checks the entries it returns,
 * in order, by their shown names, together with the warnings passed to settings.warn and the
 * refusals it throws. A table of cases each builds its own tree and sets excludes and leave_out,
 * then compares names and warnings. Other tests look at the archive names, components, sizes,
 * sources and times of entries, at the exclude globs and the shell-quoted patterns made for names,
 * and at the paths inside refusal messages.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/name_patterns.h"
#include "pack/maker_errors.h"
#include "pack/tree_walk.h"
#include "support/cli_run.h"
#include "support/cp932.h"
#include "support/temp_dir.h"

namespace {

using namespace quorvex::pack;

// Collects each entry's shown form, a slash-separated path with a trailing slash on folders, so
// whole walks compare as plain string lists.
std::vector<std::string> names_of(const std::vector<tree_entry>& entries) {
  std::vector<std::string> names;
  for (const tree_entry& entry : entries) names.push_back(entry.shown);
  return names;
}

class PackTreeWalk : public ::testing::Test {
 protected:
  // Walks with the fixture's settings, which a test changes before calling.
  std::vector<tree_entry> walk(const std::vector<pack_input>& inputs) {
    return walk_inputs(inputs, settings);
  }
  // Each input gets the fixture's temporary folder as its base and keeps the given path as typed.
  pack_input input(const std::string& path) { return {dir.path().string(), path}; }

  temp_dir dir;
  walk_settings settings;
};

// One row of the table test: make runs first and may set excludes or leave_out, and each text in
// warnings must match exactly one warning seen.
struct walk_case {
  const char* what;
  // Makes the tree in the folder and sets what the walk is told.
  std::function<void(const temp_dir& dir, walk_settings& settings)> make;
  std::vector<std::string> inputs;    // relative to the folder
  std::vector<std::string> names;     // the entries, in order, as shown
  std::vector<std::string> warnings;  // a part of each warning
};

TEST(PackTreeWalkCases, EntriesComeInNameOrderWithTheirFoldersAndWarningsSayWhatIsLeftOutOrMayFail) {
  // 120 bytes, so that n, this folder and a 90-byte file name make the 213-byte archive name the
  // last case warns about, while the 70-byte file gives 193 bytes and no warning.
  const std::string long_folder(120, 'f');
  const walk_case cases[] = {
      {"folders before their contents, whatever order they were made in",
       [](const temp_dir& d, walk_settings&) {
         // Written out of name order, so the expected list can only come from sorting; a b.txt
         // falls after the folder a and its contents because a folder's contents follow it
         // directly.
         write_file(d / "top/z.txt", "z");
         write_file(d / "top/b/2.txt", "2");
         write_file(d / "top/a b.txt", "ab");
         write_file(d / "top/a/1.txt", "1");
         // An empty folder still gets its own entry.
         std::filesystem::create_directories(d / "top/empty");
       },
       {"top"},
       {"top/", "top/a/", "top/a/1.txt", "top/a b.txt", "top/b/", "top/b/2.txt", "top/empty/", "top/z.txt"},
       {}},
      {"an input keeps its path, and every folder on it has an entry",
       [](const temp_dir& d, walk_settings&) { write_file(d / "x/y/表/f.txt", "f"); },
       {"./x//y/表/"},
       {"x/", "x/y/", "x/y/表/", "x/y/表/f.txt"},
       {}},
      {"the current folder puts its contents at the top",
       [](const temp_dir& d, walk_settings&) {
         // Given as '.', the folder itself gets no entry and its contents carry no leading
         // component.
         write_file(d / "a.txt", "a");
         write_file(d / "sub/b.txt", "b");
       },
       {"."},
       {"a.txt", "sub/", "sub/b.txt"},
       {}},
      {"excluded names and their contents stay out",
       [](const temp_dir& d, walk_settings& s) {
         write_file(d / "p/keep.txt", "k");
         write_file(d / "p/drop.o", "o");
         write_file(d / "p/cache/x.txt", "x");
         // The file named cache is dropped too: the glob takes any kind of entry by name, so sub/
         // stays behind as an empty folder.
         write_file(d / "p/sub/cache", "a file named like the folder");
         // cache also drops the folder p/cache, and with it x.txt inside, which is never listed.
         s.excludes = {"*.o", "cache"};
       },
       {"p"},
       {"p/", "p/keep.txt", "p/sub/"},
       {}},
      {"what is excluded is never looked at, converted or checked, whatever its name or kind",
       [](const temp_dir& d, walk_settings& s) {
         // Each of these names or kinds would be refused or warned about if reached; the empty
         // warning list shows that excluding happens before any conversion or check.
         write_file(d / "p/keep.txt", "k");
         write_file(d / "p/caf\xC3\xA9.txt", "no code page 932 form");
         write_file(d / "p/smile\xF0\x9F\x98\x80.txt", "an emoji");
         write_file(d / "p/cafe\xCC\x81.txt", "a combining accent");
         write_file(d / "p/na\xC3\xAFve/\xC3\xA9.txt", "a folder of such names");
         write_file(d / "p/CON.txt", "a name the extractor refuses");
         // A dangling link, which the walk refuses when it reaches one, as the message test below
         // shows.
         ASSERT_EQ(symlink("nowhere", (d / "p/gone").c_str()), 0);
         ASSERT_EQ(mkfifo((d / "p/pipe").c_str(), 0600), 0);  // neither a file nor a folder
         write_file(d / "p/out.exe", "the output");
         // The output is known by its identity, not its name; since *.exe excludes it first, no
         // output-file warning is expected.
         s.leave_out.push_back(*identity_of((d / "p/out.exe").string()));
         // Each pattern takes one of the entries above, one of them a folder, so nothing below
         // that folder is read.
         s.excludes = {"caf\xC3\xA9.txt", "smile*", "*\xCC\x81*", "na\xC3\xAFve", "CON.txt", "gone", "p?pe", "*.exe"};
       },
       {"p"},
       {"p/", "p/keep.txt"},
       {}},
      {"an input left out, or one below a folder left out, adds nothing",
       [](const temp_dir& d, walk_settings& s) {
         write_file(d / "q/keep.txt", "k");
         write_file(d / "q/caf\xC3\xA9.txt", "no code page 932 form");
         write_file(d / "r/na\xC3\xAFve/a.txt", "below a folder left out");
         // Inputs named directly are filtered as well: a missing input excluded by *.o is never
         // looked up, so it neither fails nor warns, and a file below an excluded folder adds
         // nothing, not even an r/ entry.
         s.excludes = {"caf*", "*.o", "na\xC3\xAFve"};
       },
       {"q/keep.txt", "q/caf\xC3\xA9.txt", "missing/x.o", "r/na\xC3\xAFve/a.txt"},
       {"q/", "q/keep.txt"},
       {}},
      {"the same file given twice goes in once",
       [](const temp_dir& d, walk_settings&) { write_file(d / "d/f.txt", "f"); },
       {"d", "d/f.txt", "d"},
       {"d/", "d/f.txt"},
       {}},
      {"the output file is left out",
       [](const temp_dir& d, walk_settings& s) {
         write_file(d / "w/a.txt", "a");
         write_file(d / "w/out.exe", "an older output");
         // leave_out holds the identity of the file to skip; reaching it under w/ gives one 'it is
         // the output file' warning instead of an entry.
         s.leave_out.push_back(*identity_of((d / "w/out.exe").string()));
       },
       {"w"},
       {"w/", "w/a.txt"},
       {"out.exe': it is the output file"}},
      {"links are followed, but not round a loop",
       [](const temp_dir& d, walk_settings&) {
         write_file(d / "l/real/f.txt", "f");
         // alias points at real, so real's contents appear under both names.
         ASSERT_EQ(symlink("real", (d / "l/alias").c_str()), 0);
         // up points back to l from inside real; reached through either alias or real it is
         // skipped with a warning, one warning for each path.
         ASSERT_EQ(symlink("..", (d / "l/real/up").c_str()), 0);
       },
       {"l"},
       {"l/", "l/alias/", "l/alias/f.txt", "l/real/", "l/real/f.txt"},
       {"l/alias/up': it leads back", "l/real/up': it leads back"}},
      {"names that differ only in letter case",
       [](const temp_dir& d, walk_settings&) {
         write_file(d / "c/Readme.txt", "1");
         // Both are kept, in byte order where uppercase comes first, and a single warning names
         // the pair.
         write_file(d / "c/README.TXT", "2");
       },
       {"c"},
       {"c/", "c/README.TXT", "c/Readme.txt"},
       {"'c/README.TXT' and 'c/Readme.txt' differ only in letter case"}},
      {"a name that may pass the Windows path limit",
       [&](const temp_dir& d, walk_settings&) {
         write_file(d / "n" / long_folder / std::string(70, 's'), "short enough");
         // Byte order puts the 'l' file before the 's' file, and only the 'l' file passes the
         // length the warning checks.
         write_file(d / "n" / long_folder / std::string(90, 'l'), "may be too long");
       },
       {"n"},
       {"n/", "n/" + long_folder + "/", "n/" + long_folder + "/" + std::string(90, 'l'),
        "n/" + long_folder + "/" + std::string(70, 's')},
       {std::string(90, 'l') + "' has a name of 213 bytes: with the destination folder in front it may pass the 259"}},
  };
  // Each case gets a fresh folder and fresh settings, so excludes and leave_out never carry over
  // into the next case.
  for (const walk_case& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir folder;
    walk_settings settings_here;
    std::vector<std::string> seen;
    // Warnings are collected instead of printed, so their number and text can be checked.
    settings_here.warn = [&seen](const std::string& text) { seen.push_back(text); };
    c.make(folder, settings_here);
    std::vector<pack_input> inputs;
    for (const std::string& path : c.inputs) inputs.push_back({folder.path().string(), path});
    EXPECT_EQ(names_of(walk_inputs(inputs, settings_here)), c.names);
    // On a count mismatch the first warning seen is printed to show what came unexpected.
    ASSERT_EQ(seen.size(), c.warnings.size()) << (seen.empty() ? "" : seen[0]);
    // Warnings about the children of a folder come in the order it lists them.
    for (const std::string& part : c.warnings) {
      // Each expected part must match exactly one warning, so a repeated warning fails the case.
      EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                              [&](const std::string& text) { return text.find(part) != std::string::npos; }),
                1)
          << part;
    }
  }
}

TEST_F(PackTreeWalk, EntriesCarryTheirArchiveNameKindAndSize) {
  write_file(dir / "x/表/f.txt", "four");
  std::vector<tree_entry> entries = walk({input("x")});
  ASSERT_EQ(entries.size(), 3u);
  // Archive names join components with backslashes in code page 932 bytes, unlike the
  // slash-separated shown form.
  EXPECT_EQ(entries[1].name, cp932("x\\表"));
  EXPECT_TRUE(entries[1].is_folder);
  EXPECT_EQ(entries[2].name, cp932("x\\表\\f.txt"));
  // components holds each converted component on its own, without separators.
  EXPECT_EQ(entries[2].components, (std::vector<std::string>{"x", cp932("表"), "f.txt"}));
  EXPECT_FALSE(entries[2].is_folder);
  EXPECT_EQ(entries[2].size, 4u);
  // source is the file on disk to read, the base folder joined with the path.
  EXPECT_EQ(entries[2].source, (dir / "x/表/f.txt").string());
}

TEST(PackExclude, GlobsMatchTheNameOrATailAfterASlash) {
  struct {
    const char* glob;
    const char* name;
    bool out;
  } cases[] = {
      {"*.o", "a/b.o", true},        {"b.o", "a/b.o", true},      {"a/b.o", "x/a/b.o", true},
      {"a/b.o", "xa/b.o", false},    {"cache", "cache/x", false}, {"cache", "p/cache", true},
      {"*.txt", "a.txt.bak", false}, {"表*", "d/表計算.txt", true},
  };
  for (const auto& c : cases) EXPECT_EQ(excluded({c.glob}, c.name), c.out) << c.glob << " " << c.name;
}

TEST(PackExclude, TheQuotedPatternForANameLeavesOutThatNameAsTypedInAShell) {
  struct {
    const char* name;
    const char* neighbour;  // a name the pattern must not take; "" for none
  } cases[] = {
      {"src/caf\xC3\xA9.txt", "src/cafe.txt"},
      {"a*b.txt", "aXb.txt"},
      {"what?.txt", "whatX.txt"},
      {"[ab].txt", "a.txt"},
      {"smile\xF0\x9F\x98\x80/cafe\xCC\x81.txt", "smile\xF0\x9F\x98\x80/cafe.txt"},
      {"it's $HOME `id` %PATH% !! \"q\" a\\b.txt", ""},
      {"\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x98too\xE2\x80\x99", ""},
      {"bad\xFF.txt", ""},
      {"tab\there", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The quoted text must pass through any shell unchanged: nothing inside the quotes may be
    // something a shell acts on, and reading it back must give exactly the inside.
    std::string quoted = quoted_pattern_for(c.name);
    // Inside its double quotes nothing that cmd, PowerShell or a POSIX shell
    // would still read.
    ASSERT_GE(quoted.size(), 2u);
    EXPECT_EQ(quoted.front(), '"');
    EXPECT_EQ(quoted.back(), '"');
    std::string inside = quoted.substr(1, quoted.size() - 2);
    for (const char* read : {"\"", "\\", "$", "`", "%", "!", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\x98", "\xE2\x80\x99"}) {
      EXPECT_EQ(inside.find(read), std::string::npos) << quoted << " holds " << read;
    }
    std::string pattern = as_the_shell_reads(quoted);
    EXPECT_EQ(pattern, inside);
    // The pattern must take the name at the top and below another folder. Where a neighbour is
    // given, the name's own glob characters or special bytes must not widen the pattern to take
    // the neighbour as well.
    EXPECT_TRUE(excluded({pattern}, c.name)) << pattern;
    EXPECT_TRUE(excluded({pattern}, std::string("top/") + c.name)) << pattern;
    if (*c.neighbour) {
      EXPECT_FALSE(excluded({pattern}, c.neighbour)) << pattern;
    }
  }
}

TEST_F(PackTreeWalk, AFixedTimeIsEveryTimeOfEveryEntry) {
  write_file(dir / "t/a.txt", "a");
  write_file(dir / "t/sub/b.txt", "b");
  const uint64_t fixed = 133000000000000000ull;
  // The fixed time replaces all three times on folders as well as on files.
  settings.fixed_time = fixed;
  std::vector<tree_entry> entries = walk({input("t")});
  ASSERT_EQ(names_of(entries), (std::vector<std::string>{"t/", "t/a.txt", "t/sub/", "t/sub/b.txt"}));
  for (const tree_entry& entry : entries) {
    EXPECT_EQ(entry.times.creation, fixed) << entry.shown;
    EXPECT_EQ(entry.times.last_access, fixed) << entry.shown;
    EXPECT_EQ(entry.times.last_write, fixed) << entry.shown;
  }
}

TEST_F(PackTreeWalk, PathsInMessagesHaveNoDotPartsAndRefusalsSayHowToLeaveOut) {
  std::filesystem::create_directories(dir / "w");
  ASSERT_EQ(symlink("nowhere", (dir / "w/gone").c_str()), 0);
  const std::string folder = dir.path().string();
  // Four spellings of the same base and path, with '.' parts and doubled or trailing slashes, must
  // all give the same message.
  const pack_input inputs[] = {{folder, "."}, {folder, "./w"}, {folder + "/.", "w/./"}, {folder + "/", ".//w/"}};
  for (const pack_input& given : inputs) {
    SCOPED_TRACE(given.base + " " + given.path);
    std::string said;
    try {
      walk({given});
    } catch (const refusal& error) {
      said = error.what();
    }
    // The message must start with the plain absolute path, with no ./ or // parts, and suggest an
    // exclude pattern relative to the base.
    EXPECT_EQ(said.rfind("cannot read '" + folder + "/w/gone': ", 0), 0u) << said;
    EXPECT_NE(said.find("; leave it out with --exclude \"w/gone\""), std::string::npos) << said;
  }
}

TEST_F(PackTreeWalk, TwoFilesOfOneNameAreRefused) {
  write_file(dir / "one/f.txt", "1");
  write_file(dir / "two/f.txt", "2");
  pack_input first{(dir / "one").string(), "f.txt"}, second{(dir / "two").string(), "f.txt"};
  // Two different files that would both be named f.txt in the archive are refused, unlike one file
  // given twice.
  EXPECT_THROW(walk({first, second}), refusal);
}

}  // namespace
