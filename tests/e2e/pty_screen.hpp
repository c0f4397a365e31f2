// Runs a program under a pseudo-terminal and reads its screen through
// libvterm: rows, cells with colours, the cursor and its visibility, the
// alternate screen, bells, and keys sent as a real terminal sends them.
// Used by the end-to-end tests (through e2e_support.h).
#pragma once
#include <fcntl.h>
#include <grp.h>  // setgroups
#include <poll.h>
#include <pty.h>  // forkpty (in libc since glibc 2.34; -lutil is a stub)
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct PtyOptions {
  std::vector<std::string> argv;
  std::vector<std::pair<std::string, std::string>> env;  // set in the child
  std::string workingDirectory;                          // "" keeps the current one
  int rows = 25;
  int cols = 80;
  std::string term = "xterm-256color";
  bool unprivileged = false;  // the child runs as nobody (uid and gid 65534) when run by root
};

class PtyScreen {
 public:
  // fg, bg: -1 for the default colour, else the palette index.
  struct Cell {
    char32_t ch;
    bool reverse, bold, blink;
    int fg, bg;
  };

  explicit PtyScreen(const PtyOptions& options) : rows_(options.rows), cols_(options.cols) {
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &PtyScreen::onOutput, this);  // keys and replies to the pty
    screen_ = vterm_obtain_screen(vt_);
    static VTermScreenCallbacks callbacks{};
    callbacks.bell = [](void* u) {
      ++static_cast<PtyScreen*>(u)->bells;
      return 1;
    };
    callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* u) {
      auto* self = static_cast<PtyScreen*>(u);
      if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean;
      if (prop == VTERM_PROP_ALTSCREEN) self->altScreen = value->boolean;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);  // off by default in libvterm
    vterm_screen_reset(screen_, 1);
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows_);
    ws.ws_col = static_cast<unsigned short>(cols_);
    pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) startChild(options);
  }
  PtyScreen(std::vector<std::string> argv, int rows = 25, int cols = 80,
            std::string term = "xterm-256color")
      : PtyScreen(PtyOptions{std::move(argv), {}, "", rows, cols, std::move(term)}) {}
  ~PtyScreen() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
    vterm_free(vt_);
  }
  PtyScreen(const PtyScreen&) = delete;
  PtyScreen& operator=(const PtyScreen&) = delete;

  // Reads what arrives within timeout_ms: bytes read, 0 on timeout, -1 once the child is gone.
  int pump(int timeout_ms) {
    if (eof_) return -1;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return 0;
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) return 0;
      eof_ = true;
      return -1;
    }
    raw.append(buf, static_cast<size_t>(n));
    vterm_input_write(vt_, buf, static_cast<size_t>(n));
    return static_cast<int>(n);
  }
  // Polls until pred() holds (checked after every chunk) or the time is up.
  bool waitFor(const std::function<bool()>& pred, int timeout_ms = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!pred()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      end - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) return false;
      if (pump(static_cast<int>(std::min<long>(left, 10))) < 0 && !pred()) return false;
    }
    return true;
  }
  bool waitForText(const std::string& s, int timeout_ms = 3000) {
    return waitFor([&] { return text().find(s) != std::string::npos; }, timeout_ms);
  }
  bool waitForRow(int r, const std::string& s, int timeout_ms = 3000) {
    return waitFor([&] { return row(r).find(s) != std::string::npos; }, timeout_ms);
  }
  // Waits for the child to end: its exit status, 128 + the signal that ended it, or -1.
  int waitExit(int timeout_ms = 3000) {
    waitFor([&] { return eof_; }, timeout_ms);
    int st = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (waitpid(pid_, &st, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) return -1;
      usleep(1000);
    }
    exited_ = true;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }

  // ncurses writes one refresh in many write()s, so a matching predicate may see half a
  // frame. settle(): no output for quiet_ms and the child blocked waiting for input.
  bool settle(int quiet_ms = 2, int timeout_ms = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
      int n = pump(quiet_ms);
      if (n < 0) return true;
      if (n == 0 && childWaitsForInput()) return true;
    }
    return false;
  }

  // --- input ---
  void type(const std::string& bytes) { writeAll(bytes.data(), bytes.size()); }
  // Keys as a real terminal sends them, following the program's cursor-key and keypad modes.
  void key(VTermKey k, VTermModifier m = VTERM_MOD_NONE) { vterm_keyboard_key(vt_, k, m); }
  void fkey(int n) { key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(n))); }
  void signal(int sig) { kill(pid_, sig); }
  // The terminal changes size; the kernel tells the program with SIGWINCH.
  void resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(fd_, TIOCSWINSZ, &ws);
  }

  // --- screen ---
  Cell cell(int r, int c) const {
    VTermScreenCell sc{};
    vterm_screen_get_cell(screen_, VTermPos{r, c}, &sc);
    return Cell{sc.chars[0] ? char32_t(sc.chars[0]) : U' ',
                bool(sc.attrs.reverse),
                bool(sc.attrs.bold),
                bool(sc.attrs.blink),
                colourIndex(sc.fg, true),
                colourIndex(sc.bg, false)};
  }
  std::u32string row32(int r) const {
    std::u32string out;
    for (int c = 0; c < cols_; ++c) out += cell(r, c).ch;
    return out;
  }
  std::string row(int r) const { return utf8(row32(r)); }
  std::string text() const {
    std::string s;
    for (int r = 0; r < rows_; ++r) s += row(r) + "\n";
    return s;
  }
  std::pair<int, int> cursor() const {
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return {p.row, p.col};
  }
  // Whether the later of two mode-setting sequences in the output is `set`.
  bool lastModeIs(const std::string& set, const std::string& reset) const {
    size_t s = raw.rfind(set), r = raw.rfind(reset);
    return s != std::string::npos && (r == std::string::npos || s > r);
  }
  // Application cursor keys or keypad mode (smkx) left on.
  bool keypadModeOn() const {
    return lastModeIs("\033[?1h", "\033[?1l") || lastModeIs("\033=", "\033>");
  }
  pid_t pid() const { return pid_; }

  static std::string utf8(const std::u32string& s) {
    std::string o;
    for (char32_t c : s) appendUtf8(o, c);
    return o;
  }

  int bells = 0;              // BEL seen by the emulator (not BEL ending an OSC sequence)
  bool cursorVisible = true;  // as the program last set it
  bool altScreen = false;     // the alternate screen is shown
  std::string raw;            // every byte the program wrote

 private:
  [[noreturn]] static void startChild(const PtyOptions& options) {
    setenv("TERM", options.term.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("ESCDELAY", "25", 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    unsetenv("NO_COLOR");
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    // Root passes every permission check; access faults need an ordinary user.
    // Tests run by an ordinary user already are one.
    if (options.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
         setresuid(65534, 65534, 65534) != 0))
      _exit(125);
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
      _exit(126);
    std::vector<char*> a;
    for (const auto& s : options.argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    execvp(a[0], a.data());
    _exit(127);
  }
  static int colourIndex(const VTermColor& colour, bool foreground) {
    bool isDefault =
        foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour);
    if (isDefault || !VTERM_COLOR_IS_INDEXED(&colour)) return -1;
    return colour.indexed.idx;
  }
  bool childWaitsForInput() const {  // Linux: /proc/PID/syscall = "nr arg0 ..." or "running"
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/syscall", int(pid_));
    FILE* f = fopen(path, "r");
    if (!f) return true;  // no /proc: a quiet period alone
    long nr = -1;
    unsigned long a0 = 1;
    int got = fscanf(f, "%ld %lx", &nr, &a0);
    fclose(f);
    if (got < 1) return false;  // "running"
    return (nr == SYS_read && a0 == 0) || nr == SYS_poll || nr == SYS_ppoll || nr == SYS_select ||
           nr == SYS_pselect6 || nr == SYS_epoll_wait || nr == SYS_epoll_pwait;
  }
  static void onOutput(const char* s, size_t len, void* u) {
    static_cast<PtyScreen*>(u)->writeAll(s, len);
  }
  void writeAll(const char* s, size_t n) {
    while (n > 0) {
      ssize_t w = write(fd_, s, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        throw std::runtime_error("write to pty failed");
      }
      s += w;
      n -= size_t(w);
    }
  }
  static void appendUtf8(std::string& o, uint32_t c) {
    if (c < 0x80) {
      o += char(c);
    } else if (c < 0x800) {
      o += char(0xC0 | c >> 6);
      o += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      o += char(0xE0 | c >> 12);
      o += char(0x80 | (c >> 6 & 0x3F));
      o += char(0x80 | (c & 0x3F));
    } else {
      o += char(0xF0 | c >> 18);
      o += char(0x80 | (c >> 12 & 0x3F));
      o += char(0x80 | (c >> 6 & 0x3F));
      o += char(0x80 | (c & 0x3F));
    }
  }
  int rows_, cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  pid_t pid_ = -1;
  int fd_ = -1;
  bool eof_ = false, exited_ = false;
};
