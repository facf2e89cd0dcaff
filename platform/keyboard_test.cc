#include "platform/keyboard.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/testutil.h"

namespace kavro {
namespace {

TEST(KeyboardTest, F10SequencesOfTheCommonTerminals) {
  struct Case {
    const char* after_escape;
    bool f10;
  };
  const Case cases[] = {
      {"[21~", true},  {"Ox", true},  {"[V", true},     {"[20~", false},
      {"[21;2~", false}, {"OP", false}, {"[[J", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsF10Sequence(c.after_escape), c.f10) << c.after_escape;
}

// A child process whose stdin is the slave of a fresh pseudo-terminal; the
// test types into the master and looks at the slave's settings afterwards.
class KeyboardChild {
 public:
  // A failed openpty leaves both descriptors at -1, so ok() is false and the destructor closes
  // nothing.
  KeyboardChild() {
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) master_ = slave_ = -1;
  }
  ~KeyboardChild() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  bool ok() const { return master_ >= 0; }

  // Runs `body` in the child with the terminal as stdin; the child tells the
  // parent through a pipe when its session is up.
  void Start(const std::function<int(int ready_fd)>& body) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      setsid();
      dup2(slave_, STDIN_FILENO);
      // _exit skips the exit handlers and static destructors inherited from the test runner; a
      // body that calls std::exit itself does run them.
      _exit(body(ready[1]));
    }
    // With the parent's write end closed, a child that dies before reporting gives end of file at
    // once instead of using up the 5 second poll.
    close(ready[1]);
    char c;
    pollfd p{ready[0], POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 5000), 0) << "child never got its keyboard";
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Signal(int signal_number) { kill(pid_, signal_number); }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    return status;
  }
  // The parent's own slave descriptor keeps the terminal open, so its settings can still be read
  // after the child is gone.
  tcflag_t LocalModes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t.c_lflag;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
};

void Ready(int fd) {
  char c = 'r';
  ssize_t n = write(fd, &c, 1);
  (void)n;
  close(fd);
}

constexpr tcflag_t kCooked = ICANON | ECHO;

TEST(KeyboardTest, RawModeIsGivenBackOnEveryEnding) {
  const auto wait_in_session = [](int ready) -> int {
    KeyboardSession s;
    Ready(ready);
    for (;;) pause();
  };
  struct Case {
    const char* ending;
    std::function<int(int)> body;
    // 0 sends nothing because the child exits by itself. SIGKILL merely clears away a child whose
    // session has already closed; SIGTERM and SIGINT are themselves the endings under test.
    int signal_to_send;
  };
  const Case cases[] = {
      {"end of the session",
       [](int ready) -> int {
         { KeyboardSession s; Ready(ready); poll(nullptr, 0, 200); }
         // Staying alive until SIGKILL, which cannot be caught, means the destructor alone can
         // have restored the terminal.
         pause();
         return 0;
       },
       SIGKILL},
      {"exit while the session lives",
       [](int ready) -> int {
         // Never deleted, and std::exit does not unwind the stack, so the destructor cannot do the
         // restoring here.
         KeyboardSession* s = new KeyboardSession;
         (void)s;
         Ready(ready);
         std::exit(0);
       },
       0},
      {"a fatal signal", wait_in_session, SIGTERM},
      {"Ctrl-C", wait_in_session, SIGINT},
  };
  for (const Case& c : cases) {
    KeyboardChild child;
    ASSERT_TRUE(child.ok());
    child.Start(c.body);
    if (c.signal_to_send == SIGKILL) poll(nullptr, 0, 400);  // past the session's end
    if (c.signal_to_send != 0) child.Signal(c.signal_to_send);
    const int status = child.Wait();
    if (c.signal_to_send == SIGTERM || c.signal_to_send == SIGINT) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_to_send)
          << c.ending << ": still dies of the signal";
    }
    EXPECT_EQ(child.LocalModes() & kCooked, kCooked) << c.ending;
  }
}

TEST(KeyboardTest, KeysAreReadWholeAndF10Told) {
  KeyboardChild child;
  ASSERT_TRUE(child.ok());
  // The child reports what it read as its exit code: one digit per key.
  child.Start([](int ready) {
    KeyboardSession s;
    Ready(ready);
    int code = 0;
    for (int keys = 0; keys < 3;) {
      if (!WaitForKeyOrTimeout(2000)) return 99;
      Key k = PollKey();
      if (k == Key::kNone) continue;
      // Base-3 digits, 1 for another key and 2 for F10: the expected run goes 1, 5, 16. Three keys
      // give at most 26, so 99 can only mean a timeout.
      code = code * 3 + (k == Key::kF10 ? 2 : 1);
      ++keys;
    }
    return code;
  });
  child.Type("x");
  // The gap gives the child time to take this key before the next bytes arrive.
  poll(nullptr, 0, 100);
  child.Type("\x1b[21~");
  poll(nullptr, 0, 100);
  child.Type("\x1b[A");
  const int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), (1 * 3 + 2) * 3 + 1) << "other, F10, other";
}

TEST(KeyboardTest, WithoutATerminalThereIsNoKeyboard) {
  // The test runner's stdin is not a terminal under CTest; make sure.
  if (isatty(STDIN_FILENO)) GTEST_SKIP() << "stdin is a terminal here";
  EXPECT_FALSE(KeyboardPresent());
  KeyboardSession s;
  EXPECT_EQ(PollKey(), Key::kNone);
  EXPECT_FALSE(WaitForKeyOrTimeout(10));
  WaitForKey();  // returns at once
}

}  // namespace
}  // namespace kavro
