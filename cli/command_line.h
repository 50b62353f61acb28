// How every command of the tool reads its arguments, and answers --help and
// wrong arguments. Options take the forms getopt_long knows (-p PW, -pPW,
// --password PW, --password=PW, a long name cut short while it stays unique,
// short options together as -vh); operands may stand between and after them,
// and "--" ends the options. Each argument is handed to the command in the
// order given; reading stops at the first problem or at -h/--help.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "cli/exit_codes.h"

struct option_form {
  int id;              // the command's own number for it
  const char* name;    // the long form, without "--"
  char letter;         // the short form; 0: none
  bool takes_value;
};

// An option that is not known, or lacks its value.
struct option_fault {
  bool missing_value;  // else not known
  std::string typed;   // the argument getopt stopped at
  char letter;         // the short form given or the option's own; 0: none
};

// How a command presents itself when its arguments go wrong, in the user's
// language.
struct command_usage {
  std::string text;    // the usage, which --help prints on stdout
  std::string name;    // in front of a problem on stderr: "quorvex", "quorvex pack"
  std::string hint;    // after the problem: the usage, or where to find it
  // The command's words for an option fault.
  std::string (*fault_text)(const option_fault& fault);
};

// The command takes one argument: `option` is null for an operand, else the
// option, with its value when it takes one. A nonempty return is a problem
// that stops the reading.
using take_argument = std::function<std::string(const option_form* option, const std::string& value)>;

enum class reading { complete, help, wrong };

struct read_result {
  reading outcome = reading::complete;
  std::string problem;  // wrong: what is wrong, worded
};

// -h and --help come with every command; `options` lists the others.
read_result read_command_line(int argc, char** argv, const std::vector<option_form>& options,
                              const command_usage& usage, const take_argument& take);

// For a reading that did not complete: the usage on stdout and exit_success
// for help, else the problem as `usage` presents it and exit_usage.
int end_reading(const command_usage& usage, const read_result& result);

// The problem on stderr as `usage` presents it; returns exit_usage.
int usage_failure(const command_usage& usage, const std::string& problem);
