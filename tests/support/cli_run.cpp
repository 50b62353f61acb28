/*
 * Runs a tool as a forked child and collects what it writes, either through three pipes or through
 * a pseudo-terminal. Both paths start the child with exec_tool and turn its status into an exit
 * code with wait_for_child. Each run has a 60-second limit, after which the child gets SIGKILL.
 * The pipe runner writes all of stdin first, then polls stdout and stderr until both reach their
 * end. The terminal runner reads the shared output until each step's text appears after the
 * previous match, then types that step's keys.
 */
#include "support/cli_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr auto time_limit = std::chrono::seconds(60);

// The tool speaks the language of its locale. The tests read its English
// texts whatever the locale of the shell that started them; a test of
// another language sets LC_ALL itself for its runs (environment.h).
const bool english_by_default = [] {
  // Set in the test process's own environment, which every forked child inherits through execv; an
  // existing value is overwritten.
  setenv("LC_ALL", "C.UTF-8", 1);
  // LANGUAGE can also pick the language of messages, so it is removed as well.
  unsetenv("LANGUAGE");
  return true;
}();

// `program` and the argument copies are owned locally so that data() gives the writable char* that
// execv takes. A failed chdir or execv ends the child with 127 through _exit, so none of the
// parent's exit handlers run in the child.
[[noreturn]] void exec_tool(std::string program, const std::vector<std::string>& arguments,
                            const std::filesystem::path& folder) {
  if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// -1 when waitpid fails or the child did not exit normally, for example after the SIGKILL on
// timeout.
int wait_for_child(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Appends what `fd` has to `into`; false at its end.
bool drain(int fd, std::string& into) {
  char buffer[4096];
  ssize_t got = read(fd, buffer, sizeof buffer);
  // End of file and read errors both end the stream.
  if (got <= 0) return false;
  into.append(buffer, static_cast<size_t>(got));
  return true;
}

}  // namespace

cli_result run_cli(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                   const std::string& input) {
  return run_tool_copy(QUORVEX_CLI, arguments, folder, input);
}

std::string as_the_shell_reads(const std::string& word) {
  // `word` is pasted unquoted into the shell command, so the shell applies its own quoting and
  // expansion. printf '%s' then prints the result with no newline and with several words joined.
  return run_tool_copy("/bin/sh", {"-c", "printf '%s' " + word}).out;
}

cli_result run_tool_copy(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder, const std::string& input) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  pid_t pid = fork();
  if (pid == 0) {
    // In the child the three pipe ends become stdin, stdout and stderr. All six original
    // descriptors are then closed, so only those copies stay open.
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    exec_tool(program, arguments, folder);
  }
  // The parent drops the child's ends; if it kept the write ends of out and err, its reads would
  // never see end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A child that exits without reading stdin then makes write fail instead of killing the test
  // process.
  signal(SIGPIPE, SIG_IGN);
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0) ADD_FAILURE() << "stdin not written";
  // Closing the write end gives the child end of file on stdin.
  close(in[1]);

  cli_result result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_count = 2;
  auto deadline = std::chrono::steady_clock::now() + time_limit;
  while (open_count > 0 && std::chrono::steady_clock::now() < deadline) {
    // The 1-second poll lets the deadline be rechecked even while the child stays silent.
    if (poll(fds, 2, 1000) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP counts too, because a closed writer may report only a hang-up. A descriptor set to
      // -1 is skipped here and ignored by poll.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      if (!drain(fds[i].fd, i == 0 ? result.out : result.err)) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  // After the kill, wait_for_child still reaps the child and reports -1.
  if (open_count > 0) {
    ADD_FAILURE() << "the tool did not end in time";
    kill(pid, SIGKILL);
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  result.exit_code = wait_for_child(pid);
  return result;
}

cli_result run_cli_on_terminal(const std::vector<std::string>& arguments, const std::vector<terminal_step>& steps,
                               const std::filesystem::path& folder) {
  int master = -1;
  winsize size = {};
  size.ws_row = 24;
  size.ws_col = 100;
  // The child gets a 24 by 100 terminal as stdin, stdout and stderr, so both output streams land
  // in `out` and `err` stays empty.
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    ADD_FAILURE() << "forkpty failed";
    return {};
  }
  if (pid == 0) exec_tool(QUORVEX_CLI, arguments, folder);

  cli_result result;
  auto deadline = std::chrono::steady_clock::now() + time_limit;
  size_t seen = 0;  // output before this was matched by an earlier step
  bool open = true;
  auto read_some = [&] {
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) open = drain(master, result.out);
  };
  for (const terminal_step& step : steps) {
    size_t found;
    // The search starts after the previous match, so a second prompt with the same text needs a
    // new occurrence.
    while ((found = result.out.find(step.wait_for, seen)) == std::string::npos && open &&
           std::chrono::steady_clock::now() < deadline) {
      read_some();
    }
    // If the text never appears because output ended or time ran out, the remaining steps are not
    // typed.
    if (found == std::string::npos) {
      ADD_FAILURE() << "the terminal never showed \"" << step.wait_for << "\"; it showed:\n" << result.out;
      break;
    }
    seen = found + step.wait_for.size();
    if (write(master, step.keys.data(), step.keys.size()) < 0) ADD_FAILURE() << "keys not typed";
  }
  while (open && std::chrono::steady_clock::now() < deadline) read_some();
  if (open) {
    ADD_FAILURE() << "the tool did not end in time";
    kill(pid, SIGKILL);
  }
  close(master);
  result.exit_code = wait_for_child(pid);
  return result;
}

shell_result run_shell(const std::string& command) {
  shell_result result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  // Reads until fread returns 0. The status is the raw wait status pclose gives, not the exit
  // code.
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, got);
  result.status = pclose(pipe);
  return result;
}

std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  // Each single quote becomes '\'' (close quote, escaped quote, reopen): it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
