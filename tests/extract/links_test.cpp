// Symbolic links below the destination: the POSIX layer, told the
// destination, walks every path below it from its descriptor without
// following a link, so no write goes through one, not even a link swapped in
// during the run.
#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "extract/run_state.h"
#include "platform/posix/posix_files.h"
#include "support/extraction_fixture.h"
#include "support/scripted_front.h"

namespace {

namespace fs = std::filesystem;
using quorvex::pack::payload_writer;
using tree = std::map<std::string, std::string>;

const file_layer& fl = posix_file_layer;

class ExtractLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(run.out());
    fs::create_directories(outside());
    write_file(outside() / "kept.txt", std::string("outside"));
    ASSERT_TRUE(posix_files_confine_to(run.out_text().c_str()));
    current = this;
  }
  void TearDown() override {
    posix_files_confine_to(nullptr);
  }

  fs::path outside() const { return run.root() / "outside"; }
  std::string below(const std::string& name) const { return run.out_text() + name; }
  // Puts a link to the outside folder (or `target`) at `name` below out/.
  void link(const std::string& name, const fs::path& target = {}) const {
    fs::create_symlink(target.empty() ? outside() : target, run.out() / name);
  }
  tree outside_tree() const { return tree_of(outside()); }

  // The folder docs/ the run made is moved aside and a link to the outside
  // folder takes its place.
  static void swap_docs_for_a_link() {
    fs::rename(current->run.out() / "docs", current->run.out() / "docs.moved");
    current->link("docs");
  }

  // docs/ is moved aside and a new docs/sub/ made in its place.
  static void move_docs_aside_for_a_new_folder() {
    fs::rename(current->run.out() / "docs", current->run.out() / "docs.moved");
    fs::create_directories(current->run.out() / "docs" / "sub");
  }

  extraction_fixture run;
  static ExtractLinks* current;  // for the hooks, which take no context
};
ExtractLinks* ExtractLinks::current;

TEST_F(ExtractLinks, TheLayerReportsALinkInTheLastPlaceAndEntersNoneOnTheWay) {
  link("l");
  fs::create_directories(outside() / "d");
  EXPECT_EQ(fl.find_path(below("l").c_str()), path_link);
  EXPECT_EQ(fl.find_path(below("l\\kept.txt").c_str()), path_absent) << "kept.txt lies behind the link";
  EXPECT_FALSE(fl.create_folder(below("l\\new").c_str()));
  platform_file file = {};
  fl.create_write(&file, below("l\\new.txt").c_str());
  EXPECT_FALSE(file.is_open);
  EXPECT_NE(fl.io_result(), 0);
  fl.remove(below("l\\kept.txt").c_str());
  EXPECT_NE(fl.io_result(), 0);
  EXPECT_EQ(outside_tree(), (tree{{"d/", ""}, {"kept.txt", "outside"}}));
  // Beside the root, a link is the user's own path and is followed.
  fs::create_symlink(outside(), run.root() / "beside");
  const std::string root_folder = run.out_text().substr(0, run.out_text().size() - 4);  // without "out\"
  EXPECT_EQ(fl.find_path((root_folder + "beside").c_str()), path_folder);
}

TEST_F(ExtractLinks, ALinkInAFilesPlaceIsReplacedByTheFileAndItsTargetStays) {
  for (const char* target : {"kept.txt", "missing.txt"}) {
    SCOPED_TRACE(target);
    link("a.txt", outside() / target);
    EXPECT_EQ(fl.find_path(below("a.txt").c_str()), path_link);
    platform_file file = {};
    fl.create_write(&file, below("a.txt").c_str());
    ASSERT_TRUE(file.is_open);
    fl.write_exact(&file, "new", 3);
    fl.close(&file);
    EXPECT_EQ(fl.io_result(), 0);
    EXPECT_FALSE(fs::is_symlink(run.out() / "a.txt"));
    EXPECT_EQ(tree_of(run.out()), (tree{{"a.txt", "new"}}));
    EXPECT_EQ(outside_tree(), (tree{{"kept.txt", "outside"}}));
    fs::remove(run.out() / "a.txt");
  }
}

// The run checks docs/ when its folder entry comes; the link appears before
// the next entry. The folder chain of docs\a.txt finds it.
TEST_F(ExtractLinks, ALinkSwappedInBetweenTwoEntriesStopsTheRunAtTheSecond) {
  payload_writer writer;
  writer.add_folder("docs");
  writer.add_coded_file("docs\\a.txt", {}, 1, coded_one_a().coded);
  run.state().entry_chooser = [](extraction_run* r) {
    if (!r->record.is_folder) swap_docs_for_a_link();
    return true;
  };
  EXPECT_EQ(run.extract(writer.bytes()), 0);
  ASSERT_EQ(scripted.messages.size(), 1u);
  EXPECT_EQ(scripted.messages[0].id, message_folder_failure);
  EXPECT_NE(scripted.messages[0].text.find(below("docs")), std::string::npos) << scripted.messages[0].text;
  EXPECT_EQ(outside_tree(), (tree{{"kept.txt", "outside"}}));
  EXPECT_EQ(tree_of(run.out() / "docs.moved"), tree{});
}

// The folder chain has been checked; the link appears right before the file
// is opened. The open walks from the root again and meets it.
TEST_F(ExtractLinks, ALinkSwappedInRightBeforeTheWriteIsNotFollowed) {
  payload_writer writer;
  writer.add_folder("docs");
  writer.add_coded_file("docs\\a.txt", {}, 1, coded_one_a().coded);
  file_layer swapping = posix_file_layer;
  swapping.create_write = [](platform_file* file, const char* path) {
    swap_docs_for_a_link();
    posix_file_layer.create_write(file, path);
  };
  EXPECT_EQ(run.extract(writer.bytes(), &swapping), 1);
  ASSERT_EQ(scripted.messages.size(), 1u);
  EXPECT_EQ(scripted.messages[0].id, message_write_failure);
  EXPECT_EQ(outside_tree(), (tree{{"kept.txt", "outside"}}));
  EXPECT_EQ(tree_of(run.out() / "docs.moved"), tree{});
}

// The layer keeps the folders of one entry open for the next; a folder moved
// aside between two entries, and another made under its name, takes what
// follows: the held one is only used while its name still leads to it.
TEST_F(ExtractLinks, AFolderMovedAsideBetweenTwoEntriesGetsNothingMore) {
  payload_writer writer;
  writer.add_folder("docs");
  writer.add_folder("docs\\sub");
  writer.add_coded_file("docs\\sub\\a.txt", {}, 1, coded_one_a().coded);
  writer.add_coded_file("docs\\sub\\b.txt", {}, 5, coded_five_a().coded);
  writer.add_folder("docs\\sub\\new");
  run.state().entry_chooser = [](extraction_run* r) {
    if (text_ends_with(&r->record.full_path, "b.txt")) move_docs_aside_for_a_new_folder();
    return true;
  };
  EXPECT_EQ(run.extract(writer.bytes()), -1);
  EXPECT_TRUE(scripted.messages.empty());
  EXPECT_EQ(tree_of(run.out()), (tree{{"docs/", ""},
                                      {"docs/sub/", ""},
                                      {"docs/sub/b.txt", "aaaaa"},
                                      {"docs/sub/new/", ""},
                                      {"docs.moved/", ""},
                                      {"docs.moved/sub/", ""},
                                      {"docs.moved/sub/a.txt", "A"}}));
}

// The destination was opened at start; a parent of it swapped for a link
// during the run changes nothing: every folder and file is made through the
// destination's descriptor, and nothing above it is looked up or made again.
TEST(ExtractBelowTheDestination, AParentSwappedForALinkDuringTheRunLeadsNowhere) {
  extraction_fixture run("parent/dest");
  fs::create_directories(run.out());
  const fs::path sentinel = run.root() / "sentinel";
  fs::create_directories(sentinel);
  ASSERT_TRUE(posix_files_confine_to(run.out_text().c_str()));

  payload_writer writer;
  writer.add_coded_file("first.txt", {}, 1, coded_one_a().coded);
  writer.add_folder("docs");
  writer.add_coded_file("docs\\a.txt", {}, 5, coded_five_a().coded);
  writer.add_coded_file("deep\\er\\b.txt", {}, 1, coded_one_a().coded);
  writer.add_folder("empty");
  static const extraction_fixture* current;
  static fs::path to;
  current = &run;
  to = sentinel;
  // After the first file, parent/ is moved aside and a link to the sentinel
  // folder takes its place.
  run.state().entry_chooser = [](extraction_run*) {
    const fs::path parent = current->root() / "parent";
    if (!fs::is_symlink(parent) && fs::exists(parent / "dest" / "first.txt")) {
      fs::rename(parent, current->root() / "parent.moved");
      fs::create_directory_symlink(to, parent);
    }
    return true;
  };
  EXPECT_EQ(run.extract(writer.bytes()), -1);
  posix_files_confine_to(nullptr);
  EXPECT_TRUE(scripted.messages.empty());
  EXPECT_TRUE(fs::is_symlink(run.root() / "parent")) << "the swap took place";
  EXPECT_EQ(tree_of(sentinel), tree{});
  EXPECT_EQ(tree_of(run.root() / "parent.moved" / "dest"),
            (tree{{"first.txt", "A"},
                  {"docs/", ""},
                  {"docs/a.txt", "aaaaa"},
                  {"deep/", ""},
                  {"deep/er/", ""},
                  {"deep/er/b.txt", "A"},
                  {"empty/", ""}}));
}

}  // namespace
