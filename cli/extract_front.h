// The extractor's front in the tool: how the shared extraction loop's
// messages, questions and password reach the terminal. Messages are English,
// on stderr, each naming the file or entry concerned; the last one chooses
// the exit code. Questions and the password are asked on the terminal, or
// answered by the command line when there is none.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "decoder/decoder_state.h"
#include "extract/run_state.h"
#include "platform/platform.h"

enum class overwrite_policy { ask, always, never };

struct cli_session {
  cli_session() {
    run.reader = &archive;
    run.decoder = decoder.get();
  }

  std::string archive_shown;  // the archive's path as given
  overwrite_policy overwrite = overwrite_policy::ask;
  std::optional<std::string> password;  // code page 932, from -p, the file or the environment
  bool terminal = false;  // stdin and stderr are a terminal: questions can be asked
  bool progress = false;  // stderr is a terminal: the progress line is drawn
  bool verbose = false;   // each entry's name on stdout as it is written
  std::string comment;    // code page 932, as the header holds it
  // The destination: what the logic puts in front of entry names, and how
  // messages show it (cli/destination.h).
  std::string destination_text = ".\\", destination_shown = "./";
  // Why the file cannot be a Quorvex file, by its first bytes; empty when
  // it may be one.
  std::string not_quorvex;

  // The archive, its decoder and the run over its entries.
  archive_reader archive = {};
  std::unique_ptr<decoder_state> decoder = std::make_unique<decoder_state>();
  extraction_run run = {};
  // The entry read last (the run's record).
  const entry_record& record() const { return run.record; }
};
extern cli_session session;

// "does not look like a Quorvex file: " and `why`, with what one is.
std::string not_a_quorvex_file(const std::string& why);

extern const user_front cli_user_front;

// Ctrl-C acts as Cancel: the run stops after the current entry and the
// half-written file is deleted. A second Ctrl-C ends the process.
void install_interrupt_handler();
bool interrupted();
