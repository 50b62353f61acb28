/*
 * Reads the Wine session's facts once from its session.info file, picks the Windows build folder
 * that matches the session's stub kind, and turns Linux paths and times into their Windows forms.
 * run_driver builds a shell command that runs the driver under that Wine with a 180-second limit.
 * It reads the driver's stdout as one JSON object per line into a driver_run and takes its stderr
 * from a temporary file. The driver_run methods then select those events by their "event" field,
 * and write_sfx joins the built stub with a header and payload.
 */
#include "wine_run.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/temp_dir.h"

const wine_session_facts& wine_session() {
  // The lambda runs on the first call only, and every later call gets the same facts. When the
  // file is missing, unavailable is set, the loop reads nothing and stub_kind stays 0.
  static const wine_session_facts facts = [] {
    wine_session_facts f;
    std::ifstream in(std::filesystem::path(QUORVEX_WINE_SESSION) / "session.info");
    if (!in) f.unavailable = "no Wine session was started (scripts/run-under-wine start " QUORVEX_WINE_SESSION ")";
    std::string line;
    while (std::getline(in, line)) {
      size_t equals = line.find('=');
      // The split is at the first '=', so a value may itself hold '=': "label=a=b" gives key
      // "label" and value "a=b".
      if (equals == std::string::npos) continue;
      std::string key = line.substr(0, equals), value = line.substr(equals + 1);
      // atoi gives 0 for a value that is not a number, which QUORVEX_REQUIRE_WINE treats as no
      // Wine running.
      if (key == "kind") f.stub_kind = std::atoi(value.c_str());
      else if (key == "label") f.label = value;
      else if (key == "unavailable") f.unavailable = value;
      else if (key == "skipped") f.skipped = value;
    }
    if (f.stub_kind != 0) std::printf("[ wine     ] %s\n", f.label.c_str());
    return f;
  }();
  return facts;
}

std::filesystem::path windows_build_file(const std::string& name) {
  // Any kind other than 64, 0 included, picks the 32-bit build folder.
  return std::filesystem::path(wine_session().stub_kind == 64 ? QUORVEX_WIN64_BUILD_DIR : QUORVEX_WIN32_BUILD_DIR) /
         name;
}

std::vector<uint8_t> stub_image() {
  std::filesystem::path stub = windows_build_file("quorvex-stub.exe");
  std::ifstream in(stub, std::ios::binary);
  EXPECT_TRUE(in) << stub << " is missing (make build)";
  // When the file is missing the failure is recorded, the stream yields nothing and an empty image
  // is returned.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string windows_path(const std::filesystem::path& path) {
  // For example, "/tmp/a/../b/" normalizes to "/tmp/b/", becomes "Z:\tmp\b\", and then loses its
  // trailing backslash.
  std::string text = "Z:" + std::filesystem::absolute(path).lexically_normal().string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  // The size test keeps the root whole: "/" gives "Z:\", whose three characters stay.
  if (text.size() > 3 && text.back() == '\\') text.pop_back();
  return text;
}

uint64_t filetime_of(int64_t unix_seconds, uint32_t ticks) {
  // A FILETIME counts 100-nanosecond ticks from 1601, so the seconds are shifted by the
  // 1601-to-1970 offset first. Unix time 0 gives 116444736000000000.
  return static_cast<uint64_t>(unix_seconds + 11644473600LL) * 10000000ULL + ticks;
}

uint64_t last_write_filetime(const std::filesystem::path& file) {
  struct stat s = {};
  EXPECT_EQ(stat(file.c_str(), &s), 0) << file;
  // Nanoseconds become whole ticks, truncated: 999 ns gives 9.
  return filetime_of(s.st_mtim.tv_sec, static_cast<uint32_t>(s.st_mtim.tv_nsec / 100));
}

std::vector<nlohmann::json> driver_run::of(const std::string& event) const {
  std::vector<nlohmann::json> found;
  for (const auto& e : events) {
    if (e.value("event", "") == event) found.push_back(e);
  }
  return found;
}

const nlohmann::json& driver_run::setup() const {
  // A static empty object lets the returned reference outlive the call when no setup event came.
  static const nlohmann::json none = nlohmann::json::object();
  for (const auto& e : events) {
    if (e.value("event", "") == "setup") return e;
  }
  return none;
}

std::vector<std::string> driver_run::message_texts() const {
  std::vector<std::string> texts;
  for (const auto& e : of("message")) texts.push_back(e.value("text", ""));
  return texts;
}

std::vector<std::string> driver_run::statuses() const {
  std::vector<std::string> texts;
  for (const auto& e : of("status")) texts.push_back(e.value("text", ""));
  return texts;
}

int driver_run::exit_code() const {
  auto exits = of("exit");
  // The last exit event wins, and one without a code also gives -1.
  return exits.empty() ? -1 : exits.back().value("code", -1);
}

std::string driver_run::dump() const {
  std::string text = "driver status " + std::to_string(driver_status) + "\n";
  for (const auto& e : events) text += e.dump() + "\n";
  if (!driver_errors.empty()) text += "stderr:\n" + driver_errors;
  return text;
}

namespace {

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // A quote inside becomes close, escaped quote, reopen, so it's is written as 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace

driver_run run_driver(const std::filesystem::path& sfx, const driver_options& options) {
  // Every argument is quoted because popen hands the command to the shell.
  std::string command = "timeout 180 " + quoted(QUORVEX_SOURCE_DIR "/scripts/run-under-wine") + " --session " +
                        quoted(QUORVEX_WINE_SESSION) + " wine " + quoted(windows_build_file("e2e-driver.exe").string()) +
                        " " + quoted(windows_path(sfx));
  if (!options.cwd.empty()) command += " --cwd " + quoted(windows_path(options.cwd));
  if (!options.cwd_windows.empty()) command += " --cwd " + quoted(options.cwd_windows);
  if (options.has_destination) command += " --dest " + quoted(options.destination);
  for (const auto& p : options.passwords) command += " --password " + quoted(p);
  for (const auto& a : options.answers) command += " --answer " + quoted(a);
  for (const auto& b : options.browses) command += " --browse " + quoted(b);
  if (!options.cancel_when_status.empty()) command += " --cancel-when-status " + quoted(options.cancel_when_status);
  if (options.report_layout) command += " --report-layout";
  if (options.extract_during_question) command += " --extract-during-question";
  command += " --timeout-ms " + std::to_string(options.timeout_ms);
  // The temporary folder lives until the function returns, which is after the stderr file has been
  // read.
  temp_dir errors;
  command += " 2>" + quoted((errors / "stderr").string());

  driver_run run;
  FILE* out = popen(command.c_str(), "r");
  if (!out) {
    ADD_FAILURE() << "cannot run " << command;
    return run;
  }
  std::string line;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, out)) {
    line += buffer;
    // fgets splits lines longer than the buffer, so pieces are joined until a newline ends them. A
    // last line without a newline is never parsed.
    if (line.empty() || line.back() != '\n') continue;
    // With exceptions off, text that is not JSON comes back discarded rather than throwing.
    auto parsed = nlohmann::json::parse(line, nullptr, false);
    if (parsed.is_discarded()) ADD_FAILURE() << "driver printed: " << line;
    else run.events.push_back(parsed);
    line.clear();
  }
  int status = pclose(out);
  // A driver ended by a signal gets status -1.
  run.driver_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::vector<uint8_t> said = read_file(errors / "stderr");
  run.driver_errors.assign(said.begin(), said.end());
  // The driver's verdict is its last line: "end" once it saw the run to its
  // end, an "error" event when it failed. Under qemu-i386, once in some
  // hundreds of runs, Wine's 32-bit process gave status 1 after the driver
  // had printed its last line and returned 0, with nothing on stderr: the
  // run was whole, so such a status is shown, not counted.
  bool ended = !run.events.empty() && run.events.back().value("event", "") == "end";
  // The end marker is removed, so tests see only the run's own events.
  if (ended) run.events.pop_back();
  EXPECT_TRUE(ended && run.of("error").empty()) << run.dump();
  if (ended && run.driver_status != 0) {
    std::printf("[ wine     ] the driver saw the run to its end; its Wine process then gave status %d\n",
                run.driver_status);
  }
  return run;
}

void write_sfx(const std::filesystem::path& sfx, const quorvex::pack::header_fields& header,
               const std::vector<uint8_t>& payload) {
  write_file(sfx, quorvex::pack::make_archive_file(stub_image(), header, payload));
}
