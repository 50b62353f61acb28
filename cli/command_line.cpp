/*
 * Builds getopt_long's short and long tables from the command's options plus -h/--help, then hands
 * each operand and option to take in the order typed. Options without a letter get codes from 256
 * up, so getopt_value maps every returned code back to one option. The scan ends at the end of the
 * arguments, at the first problem, or at help. end_reading and usage_failure then turn an
 * incomplete reading into printed text and an exit code.
 */
#include "cli/command_line.h"

#include <getopt.h>

#include "cli/print.h"

namespace {

// getopt_long's number of an option without a short form; above any letter.
constexpr int long_only_base = 256;

// For example, an option without a letter at index 3 of the list gets 259.
int getopt_value(const option_form& option, size_t index) {
  return option.letter ? static_cast<unsigned char>(option.letter) : long_only_base + static_cast<int>(index);
}

}  // namespace

read_result read_command_line(int argc, char** argv, const std::vector<option_form>& options,
                              const command_usage& usage, const take_argument& take) {
  static const option_form help = {-1, "help", 'h', false};
  std::vector<option_form> all = options;
  all.push_back(help);
  // "-": operands come in order among the options; ":": a missing value is
  // told apart from an unknown option.
  std::string short_options = "-:";
  std::vector<option> long_options;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].letter) {
      short_options += all[i].letter;
      if (all[i].takes_value) short_options += ':';
    }
    long_options.push_back({all[i].name, all[i].takes_value ? required_argument : no_argument, nullptr,
                            getopt_value(all[i], i)});
  }
  long_options.push_back({nullptr, 0, nullptr, 0});

  // With optind at 0 rather than 1, GNU getopt also resets its internal state, so a scan that an
  // earlier reading left partway does not carry over.
  optind = 0;  // a fresh scan for every command
  opterr = 0;
  read_result result;
  auto fault = [&](bool missing_value) {
    // optopt holds the letter of an unknown or valueless short option; long-only codes and 0 give
    // no letter.
    char letter = optopt > 0 && optopt < long_only_base ? static_cast<char>(optopt) : 0;
    result.outcome = reading::wrong;
    result.problem = usage.fault_text({missing_value, argv[optind - 1], letter});
    return result;
  };
  for (;;) {
    int code = getopt_long(argc, argv, short_options.c_str(), long_options.data(), nullptr);
    std::string problem;
    if (code == -1) {
      // After "--": operands only.
      for (; optind < argc && problem.empty(); ++optind) problem = take(nullptr, argv[optind]);
      if (problem.empty()) return result;
    } else if (code == 1) {
      problem = take(nullptr, optarg);
    } else if (code == ':') {
      return fault(true);
    } else if (code == '?') {
      return fault(false);
    } else {
      size_t index = 0;
      while (getopt_value(all[index], index) != code) ++index;
      if (all[index].id == help.id) {
        result.outcome = reading::help;
        return result;
      }
      // An option that takes no value is handed an empty text.
      problem = take(&all[index], optarg ? optarg : "");
    }
    if (!problem.empty()) {
      result.outcome = reading::wrong;
      result.problem = problem;
      return result;
    }
  }
}

int end_reading(const command_usage& usage, const read_result& result) {
  if (result.outcome == reading::help) {
    print_to(stdout, "%s", usage.text.c_str());
    return exit_success;
  }
  return usage_failure(usage, result.problem);
}

int usage_failure(const command_usage& usage, const std::string& problem) {
  print_to(stderr, "%s: %s\n%s", usage.name.c_str(), problem.c_str(), usage.hint.c_str());
  return exit_usage;
}
