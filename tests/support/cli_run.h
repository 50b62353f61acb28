// Runs the built portable tool as a child process: with pipes, or on a
// pseudo-terminal, answering its prompts from a script the way a user would.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

struct cli_result {
  int exit_code = -1;  // -1: ended by a signal or did not end in time
  std::string out;     // on a terminal: everything the terminal showed
  std::string err;
};

// `input` is all of stdin; the child's working folder is `folder` when given.
cli_result run_cli(const std::vector<std::string>& arguments, const std::filesystem::path& folder = {},
                   const std::string& input = "");

// The same for another copy of the tool: one that a user other than the
// build's owner can reach, say.
cli_result run_tool_copy(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder = {}, const std::string& input = "");

// What a POSIX shell passes on to a program for `word` as a user types it.
std::string as_the_shell_reads(const std::string& word);

struct terminal_step {
  std::string wait_for;  // shown on the terminal after the previous step's text
  std::string keys;      // then typed: "secret\n", "\x03" (Ctrl-C), "\x04" (Ctrl-D)
};

cli_result run_cli_on_terminal(const std::vector<std::string>& arguments, const std::vector<terminal_step>& steps,
                               const std::filesystem::path& folder = {});

// A shell command run to its end: what it wrote on stdout (stderr too where
// the command says 2>&1) and its status as pclose gives it (0: success).
struct shell_result {
  int status = -1;
  std::string out;
};
shell_result run_shell(const std::string& command);
// `text` as one word of a POSIX shell's command line, whatever it holds.
std::string shell_quoted(const std::string& text);
