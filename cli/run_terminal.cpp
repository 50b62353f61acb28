#include "cli/run_terminal.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/cli_files.h"
#include "cli/extract_front.h"
#include "cli/progress_bar.h"
#include "cli/shown_text.h"
#include "host/terminal.h"
#include "host/translation.h"

namespace {

std::unique_ptr<progress_bar> progress;
bool progress_shown;
int64_t progress_position;

std::string amount_text(int64_t bytes) {
  char text[32];
  if (bytes < 10 * 1024) {
    std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
  } else {
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024 * 1024));
  }
  return text;
}

}  // namespace

void start_progress(bool shown) {
  progress_shown = shown;
  // The archive's own length: a signature after it is never read.
  progress = std::make_unique<progress_bar>(int64_t{session.archive.total_size} - stub_size, shown);
  progress_position = stub_size;
}

void update_progress() {
  if (!progress) return;
  // The bar counts the archive read; the name carries what has been written.
  // The pump comes every few microseconds: the name is made only when the
  // bar is about to be drawn.
  uint64_t read = static_cast<uint64_t>(cli_files_seen.archive_position - progress_position);
  progress_position = cli_files_seen.archive_position;
  if (progress->redraw_due()) {
    progress->begin(tr("{0} written", {amount_text(cli_files_seen.bytes_written)}) + "  " +
                    shown_text(text_c_str(&session.record().previous_name), true));
  }
  progress->advance(read);
}

void stop_progress() {
  if (progress) progress->finish();
  progress.reset();
}

void print_line(FILE* stream, const std::string& text) {
  if (progress) {
    progress->print(stream, text);
  } else {
    console_write(stream, text + "\n");
  }
}

void report(const std::string& text) { print_line(stderr, "quorvex: " + text); }

void fail(int code, const std::string& text) { throw run_failure{code, text}; }

int ended_by(const run_failure& failure) {
  report(failure.text);
  stop_progress();
  std::fflush(stdout);
  return failure.code;
}

std::optional<std::string> ask_terminal(const std::string& prompt, bool echo) {
  // The question takes the progress line's place; the line comes back after.
  bool had_progress = progress != nullptr;
  stop_progress();
  std::optional<std::string> line = console_read_line(prompt, echo);
  if (had_progress) start_progress(progress_shown);
  return line;
}
