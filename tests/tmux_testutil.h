// A private tmux server standing in for the console, for tests of what a
// program shows on a terminal and how it waits for a key.
#ifndef KAVRO_TESTS_TMUX_TESTUTIL_H_
#define KAVRO_TESTS_TMUX_TESTUTIL_H_

#include <string>
#include <vector>

namespace kavro::testing {

// A tmux server of its own (tmux -L kavro-test-<pid>), its socket kept in
// `dir`, with one 80x25 window; killed when the object goes.
class TmuxConsole {
 public:
  explicit TmuxConsole(const std::string& dir);
  ~TmuxConsole();
  TmuxConsole(const TmuxConsole&) = delete;
  TmuxConsole& operator=(const TmuxConsole&) = delete;

  static bool Installed();
  // Starts `shell_command` in the window.
  bool Start(const std::string& shell_command);
  bool SendKeys(const std::string& keys);
  // The window's 25 rows as they stand.
  std::vector<std::string> Rows();
  std::string Pane();
  // Waits up to `limit_ms` for `text` to show anywhere in the window.
  bool WaitFor(const std::string& text, int limit_ms);

 private:
  bool Run(const std::vector<std::string>& args);
  std::string dir_;
  std::string socket_name_;
  std::string output_;
};

}  // namespace kavro::testing

#endif  // KAVRO_TESTS_TMUX_TESTUTIL_H_
