/*
 * Drives a whole extraction inside a temporary folder. The constructor points the run state at the
 * fixture's reader and decoder and fixes the archive and destination paths in code page 932.
 * extract writes the archive from header and payload, installs the chosen file layer and front,
 * and runs open, password check and extract_all until an exit or a return. The destructor drops
 * what the failure exits hold and closes any file the run left open, while tree_of, filetime_of
 * and the coded samples give tests values to compare against.
 */
#include "support/extraction_fixture.h"

#include <gtest/gtest.h>

#include "archive/archive.h"
#include "extract/extract.h"
#include "platform/failure_exits.h"
#include "platform/posix/posix_files.h"
#include "support/archive_fixture.h"
#include "support/scripted_front.h"

namespace {

// UTF-8 path with '/' -> code page 932 with backslashes.
std::string logic_text(const std::filesystem::path& path) {
  byte_string text = {};
  // A failed conversion is recorded as a non-fatal test failure, and the text is used anyway.
  EXPECT_TRUE(cp932_from_utf8(path.c_str(), &text)) << path;
  std::string out = text_c_str(&text);
  text_release(&text);
  // Replacing bytes after conversion cannot split a character, because a code page 932 trail byte
  // never takes the value 0x2F.
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

// The run's lambda captures nothing, so extract hands it the paths and run state through these,
// set just before each run.
const char* archive_path_for_run;
const char* destination_for_run;
extraction_run* run_for_run;

}  // namespace

extraction_fixture::extraction_fixture(const std::string& out_name) : out_name_(out_name) {
  run_.reader = &reader_;
  run_.decoder = decoder_.get();
  use_scripted_front();
  archive_text_ = logic_text(dir_ / "archive.exe");
  out_text_ = logic_text(out()) + "\\";
}

// The exits forget the files, which go with the fixture. The layer the run
// used may be gone too: what is still open is closed by the POSIX layer
// beneath every test layer.
extraction_fixture::~extraction_fixture() {
  failure_exits_close(nullptr);
  failure_exits_delete(nullptr, nullptr);
  if (reader_.archive_file.is_open) posix_file_layer.close(&reader_.archive_file);
  if (run_.output_file.is_open) posix_file_layer.close(&run_.output_file);
  posix_file_layer.io_result();
}

std::string extraction_fixture::out_text() const { return out_text_; }

int extraction_fixture::extract(const std::vector<uint8_t>& payload, const file_layer* files,
                                 const user_front* front) {
  // The archive is rewritten on every call from the current header, so a test can change header
  // fields between extractions.
  write_file(dir_ / "archive.exe", archive_file_bytes(header, payload));
  install_platform(files ? files : &posix_file_layer, front ? front : &scripted_user_front);
  archive_path_for_run = archive_text_.c_str();
  destination_for_run = out_text_.c_str();
  run_for_run = &run_;
  return run_until_exit([] {
    if (open_archive(run_for_run->reader, archive_path_for_run)) {
      ADD_FAILURE() << "the archive was taken for a bare stub";
      return;
    }
    // The stub's order: the password check (when protected), then the run.
    if (check_password(run_for_run->reader)) extract_all(run_for_run, destination_for_run);
  });
}

std::map<std::string, std::string> tree_of(const std::filesystem::path& folder) {
  std::map<std::string, std::string> tree;
  // A missing folder reads as an empty tree, so a test can expect that nothing was made.
  if (!std::filesystem::exists(folder)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string name = std::filesystem::relative(entry.path(), folder).string();
    if (entry.is_directory()) {
      // The trailing '/' keeps empty folders visible and keeps folder keys apart from file keys.
      tree[name + "/"] = "";
    } else {
      std::vector<uint8_t> bytes = read_file(entry.path());
      tree[name] = std::string(bytes.begin(), bytes.end());
    }
  }
  return tree;
}

uint64_t filetime_of(int64_t unix_seconds, int64_t nanoseconds) {
  // Adds the seconds between the FILETIME and Unix epochs, scales to 100 ns ticks and drops the
  // nanoseconds below a tick: filetime_of(0, 150) gives 116444736000000001.
  return static_cast<uint64_t>((unix_seconds + 11644473600LL) * 10000000LL + nanoseconds / 100);
}

uint64_t filetime_of(const struct timespec& time) { return filetime_of(time.tv_sec, time.tv_nsec); }

coded_sample coded_one_a() { return {{0xAE, 0x01}, "A"}; }
coded_sample coded_five_a() { return {{0xA6, 0x57, 0xA8, 0x02}, "aaaaa"}; }
