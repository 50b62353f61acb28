// What the page's Make button runs, in its worker: the maker of `quorvex
// pack` with the page's choices, over the dropped files (host/web). Its
// refusals and warnings are the maker's own, in the page's language; the
// page is told how many bytes are coded as they are. list and extract run
// as the tool's own commands (cli/main.cpp, through callMain).
#include <emscripten.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/pack_failure.h"
#include "cli/print.h"
#include "host/translation.h"
#include "pack/entry_times.h"
#include "pack/maker.h"

extern "C" void page_progress(double bytes_coded, double total_bytes);
extern "C" void page_warning(const char* text);

namespace {

using namespace quorvex::pack;

class page_observer : public maker_observer {
 public:
  void warning(const std::string& text) override { page_warning(tr("warning: {0}", {text}).c_str()); }
  void packing_starts(uint64_t total_bytes) override {
    total_ = total_bytes;
    page_progress(0, static_cast<double>(total_));
  }
  void bytes_coded(uint64_t bytes) override { page_progress(static_cast<double>(bytes), static_cast<double>(total_)); }

 private:
  uint64_t total_ = 0;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace

// `inputs`: the dropped names, one a line, relative to the file table's top.
// `password`: null for none. `protection_byte`: 0 for none given.
// `level`: 0 fast, 1 normal, 2 max. `fixed_time`: "" for the files' own.
// Returns the tool's exit code; the made file is the table's `output`.
extern "C" EMSCRIPTEN_KEEPALIVE int page_make(const char* output, const char* inputs, const char* comment,
                                              const char* launch, const char* password, int protection_byte,
                                              int effort, const char* fixed_time) {
  host::start_translation();
  maker_options options;
  options.output = output;
  for (const std::string& name : lines_of(inputs)) options.inputs.push_back({"", name});
  options.comment = comment;
  options.launch = launch;
  if (password) options.password = std::string(password);
  if (protection_byte) options.protection_byte = protection_byte;
  options.effort = effort == 0 ? level::fast : effort == 2 ? level::max : level::normal;
  // No threads in the page: the worker codes each file when the writer
  // reaches it; the bytes are those of any -j.
  options.jobs = 0;
  if (*fixed_time) {
    options.fixed_time = parse_iso8601(fixed_time);
    if (!options.fixed_time) {
      print_to(stderr, "quorvex pack: %s\n",
               tr("--time-source fixed= takes an ISO 8601 time such as 2024-05-01T12:00:00Z, not '{0}'", {fixed_time})
                   .c_str());
      return exit_usage;
    }
  }
  try {
    page_observer observer;
    make_self_extractor(options, observer);
    return exit_success;
  } catch (const std::exception& error) {
    return pack_failure_exit(error);
  }
}
