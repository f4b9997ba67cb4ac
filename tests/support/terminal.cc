/*
 * Runs a program on a pseudo-terminal and replays its terminal output on a grid of cells. The
 * constructor starts the child; wait_for and finish then call pump repeatedly, and each round
 * moves bytes between the descriptors and the buffers and checks whether the child has ended.
 * Bytes from the terminal go both to terminal_bytes_ and to screen::feed, which turns them into
 * cursor moves and cells, while piped output is only appended to out_. No thread reads in the
 * background, so output arrives only during those two calls.
 */
#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace test_support {

namespace {

using clock = std::chrono::steady_clock;

// The byte count of a character, judged by its first byte: 0xE2 gives 3. A stray continuation byte
// or an invalid lead counts as 1, so that feed still moves forward on malformed text.
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The numbers of a CSI sequence's parameters; an empty one is 0.
std::vector<std::size_t> parameters(std::string_view text) {
  // Starting with one 0 means that p[0] exists even for an empty text: "" gives {0}, ";5" gives
  // {0, 5}.
  std::vector<std::size_t> numbers{0};
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      // Other characters are passed over, so "?25" gives {25}; feed looks for the question mark
      // itself.
      numbers.back() = numbers.back() * 10 + static_cast<std::size_t>(c - '0');
    }
  }
  return numbers;
}

// A stream that is not in use has descriptor -1 and is skipped.
void set_nonblocking(int fd) {
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

screen::screen(std::size_t columns, std::size_t rows)
    : columns_(columns), rows_(rows), cells_(rows, std::vector<std::string>(columns, " ")) {}

// The column stays as it is; only a carriage return or a wrap resets it. On the bottom row the top
// row moves to scrolled_ and a blank one is added, so cells_ keeps rows_ rows.
void screen::line_feed() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  scrolled_.push_back(row_text(cells_.front()));
  cells_.erase(cells_.begin());
  cells_.emplace_back(columns_, " ");
}

void screen::put(std::string cell) {
  // column_ may rest at columns_ after the last cell is filled. Exactly 80 characters on an
  // 80-column screen therefore count no wrap; the 81st does.
  if (column_ >= columns_) {  // the line is full: the next character wraps
    ++wraps_;
    column_ = 0;
    line_feed();
  }
  cells_[row_][column_++] = std::move(cell);
}

// Reads may cut the stream anywhere. i moves past a sequence only once all of it is there, so each
// break below leaves i at the start of the cut piece, which then goes to pending_ and is put
// before the next bytes.
void screen::feed(std::string_view bytes) {
  std::string data = pending_ + std::string(bytes);
  pending_.clear();
  std::size_t i = 0;
  while (i < data.size()) {
    const auto c = static_cast<unsigned char>(data[i]);
    if (c == 0x1B) {
      if (i + 1 >= data.size()) break;
      const char kind = data[i + 1];
      if (kind == '[') {
        std::size_t end = i + 2;
        while (end < data.size() && !(data[end] >= 0x40 && data[end] <= 0x7E)) ++end;
        if (end >= data.size()) break;
        const std::string_view params(data.data() + i + 2, end - i - 2);
        const std::vector<std::size_t> p = parameters(params);
        // For cursor moves a missing or zero parameter means 1. The erase cases use p[0] itself,
        // where 0 is a choice of its own.
        const std::size_t n = std::max<std::size_t>(p[0], 1);
        const bool private_mode = !params.empty() && params[0] == '?';
        // Private sequences such as ESC [?25l take the default case, so that their final letter is
        // not taken for a move or an erase.
        switch (private_mode ? '\0' : data[end]) {
          case 'A': row_ = row_ >= n ? row_ - n : 0; break;
          case 'B': row_ = std::min(rows_ - 1, row_ + n); break;
          case 'C': column_ = std::min(columns_ - 1, column_ + n); break;
          case 'D': column_ = column_ >= n ? column_ - n : 0; break;
          case 'G': column_ = std::min(columns_ - 1, n - 1); break;
          case 'H':
          case 'f':
            row_ = std::min(rows_ - 1, n - 1);
            // Positions count from 1 in the sequence and from 0 here: ESC [3;10H sets row_ 2 and
            // column_ 9, and ESC [3H sets column_ 0.
            column_ = std::min(columns_ - 1, std::max<std::size_t>(p.size() > 1 ? p[1] : 1, 1) - 1);
            break;
          case 'J':
            for (std::size_t r = 0; r < rows_; ++r) {
              for (std::size_t k = 0; k < columns_; ++k) {
                const bool after = r > row_ || (r == row_ && k >= column_);
                if (p[0] >= 2 || (p[0] == 0 && after) || (p[0] == 1 && !after)) {
                  cells_[r][k].assign(1, ' ');
                }
              }
            }
            break;
          case 'K':
            for (std::size_t k = 0; k < columns_; ++k) {
              if (p[0] == 2 || (p[0] == 0 && k >= column_) || (p[0] == 1 && k <= column_)) {
                cells_[row_][k].assign(1, ' ');
              }
            }
            break;
          default:
            break;  // colours, modes: nothing that moves text
        }
        i = end + 1;
      } else if (kind == ']') {  // a title: up to BEL or ESC backslash
        std::size_t end = data.find_first_of("\a\x1B", i + 2);
        // The ESC form of the ending is two bytes long, so an ESC at the end of the data has to
        // wait for its backslash.
        if (end == std::string::npos || (data[end] == 0x1B && end + 1 >= data.size())) break;
        i = end + (data[end] == '\a' ? 1 : 2);
      } else if (kind == '(' || kind == ')') {
        if (i + 2 >= data.size()) break;
        i += 3;
      } else {
        i += 2;
      }
      continue;
    }
    if (c == '\r') {
      column_ = 0;
    } else if (c == '\n') {
      line_feed();
    } else if (c == '\b') {
      if (column_ > 0) --column_;
    } else if (c == '\t') {
      // Tab stops lie every 8 columns: from column 3 to 8, from 8 to 16, but not beyond the last
      // column.
      column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
    } else if (c >= 0x20 && c != 0x7F) {
      const std::size_t length = utf8_length(c);
      if (i + length > data.size()) break;
      put(data.substr(i, length));
      i += length;
      continue;
    }
    ++i;
  }
  pending_ = data.substr(std::min(i, data.size()));
}

std::string screen::row_text(const std::vector<std::string>& row) const {
  std::string text;
  for (const auto& cell : row) text += cell;
  // For a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, which gives an empty
  // text.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string screen::text() const {
  std::vector<std::string> lines = scrolled_;
  for (const auto& row : cells_) lines.push_back(row_text(row));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

// Opens a pipe only for a stream that is not on the terminal; the descriptors of the others stay
// -1, which the rest of the class reads as "not in use".
terminal_session::terminal_session(const terminal_options& options)
    : input_(options.input), screen_(options.columns, options.rows) {
  winsize size{};
  size.ws_col = options.columns;
  size.ws_row = options.rows;
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  int out[2] = {-1, -1}, in[2] = {-1, -1};
  if ((!options.output_on_terminal && pipe(out) != 0) || (!options.input_on_terminal && pipe(in) != 0)) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<char*> args;
  for (const auto& a : options.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The new session has no controlling terminal yet, which TIOCSCTTY needs in order to make the
    // slave that terminal. Ctrl-C typed on the master can then reach the program as SIGINT.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(options.input_on_terminal ? slave : in[0], 0);
    dup2(options.output_on_terminal ? slave : out[1], 1);
    dup2(slave, 2);
    // A child that kept in[1] open would never see the end of its own input. The test for fd > 2
    // spares the standard streams and skips the -1 entries.
    for (int fd : {master_, slave, in[0], in[1], out[0], out[1]}) {
      if (fd > 2) close(fd);
    }
    // The folder changes before execv, so a relative argv[0] is looked up from cwd. Exit codes 126
    // and 127 tell a failed chdir from a failed execv.
    if (chdir(options.cwd.c_str()) != 0) _exit(126);
    execv(args[0], args.data());
    _exit(127);
  }
  // The child's ends must be closed here too, or the reads in pump would not see the end of the
  // output.
  close(slave);
  if (in[0] >= 0) close(in[0]);
  if (out[1] >= 0) close(out[1]);
  out_pipe_ = out[0];
  in_pipe_ = in[1];
  // With no input to send, closing the pipe at once lets the program read end of file.
  if (in_pipe_ >= 0 && input_.empty()) {
    close(in_pipe_);
    in_pipe_ = -1;
  }
  // Writing to a program that has closed its input then fails with EPIPE, which pump handles,
  // instead of ending the test process.
  signal(SIGPIPE, SIG_IGN);
  // A blocking write of a large input could deadlock with a program that is itself waiting for its
  // output to be read.
  for (int fd : {master_, out_pipe_, in_pipe_}) set_nonblocking(fd);
}

terminal_session::~terminal_session() {
  if (running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {master_, out_pipe_, in_pipe_}) {
    if (fd >= 0) close(fd);
  }
}

void terminal_session::pump(std::chrono::milliseconds wait) {
  std::vector<pollfd> fds;
  if (master_ >= 0) fds.push_back({master_, POLLIN, 0});
  if (out_pipe_ >= 0) fds.push_back({out_pipe_, POLLIN, 0});
  if (in_pipe_ >= 0) fds.push_back({in_pipe_, POLLOUT, 0});
  if (!fds.empty()) poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
  for (const auto& p : fds) {
    if (p.revents == 0) continue;
    if (p.fd == in_pipe_) {
      ssize_t n = write(in_pipe_, input_.data() + input_written_, input_.size() - input_written_);
      if (n > 0) input_written_ += static_cast<std::size_t>(n);
      // Closing after the last byte gives the program its end of file; an error other than a full
      // pipe gives up on the rest.
      if ((n < 0 && errno != EAGAIN) || input_written_ == input_.size()) {
        close(in_pipe_);
        in_pipe_ = -1;
      }
      continue;
    }
    char buffer[65536];
    ssize_t n = read(p.fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {  // the end; on a terminal, EIO once no process holds it
      close(p.fd);
      (p.fd == master_ ? master_ : out_pipe_) = -1;
      continue;
    }
    if (p.fd == master_) {
      terminal_bytes_.append(buffer, static_cast<std::size_t>(n));
      screen_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      if (on_output) on_output(screen_);
    } else {
      out_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (running()) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // A value of 0 or more also makes running() false. Death by SIGINT (2) gives 130.
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      if (WIFSIGNALED(status)) ended_by_ = WTERMSIG(status);
    }
  }
}

bool terminal_session::wait_for(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = clock::now() + timeout;
  while (!done()) {
    // The last pump may have brought the awaited output along with the program's end, so done() is
    // asked once more.
    if (!running() || clock::now() > deadline) return done();
    pump(std::chrono::milliseconds(20));
  }
  return true;
}

void terminal_session::send(int signal_number) {
  // Once the program has been reaped its pid may belong to another process, so nothing is sent
  // then.
  if (running()) kill(pid_, signal_number);
}

void terminal_session::type(std::string_view keys) {
  if (master_ >= 0 && write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("typing failed");
  }
}

int terminal_session::finish(std::chrono::milliseconds timeout) {
  const auto deadline = clock::now() + timeout;
  while (running() && clock::now() < deadline) pump(std::chrono::milliseconds(20));
  if (running()) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    // ended_by_ stays 0 here, which tells this kill (137) from a signal that pump saw.
    exit_status_ = 128 + SIGKILL;
  }
  // What is still on the way: until both ends close, or nothing more has
  // come for a while (helper processes, such as wine's, may hold them open).
  auto quiet_since = clock::now();
  const auto cap = clock::now() + std::chrono::seconds(10);
  while ((master_ >= 0 || out_pipe_ >= 0) && clock::now() < cap &&
         clock::now() - quiet_since < std::chrono::milliseconds(500)) {
    const std::size_t before = terminal_bytes_.size() + out_.size();
    pump(std::chrono::milliseconds(20));
    // New bytes on either stream restart the 500 ms of quiet; the cap of 10 seconds bounds a
    // program that keeps on writing.
    if (terminal_bytes_.size() + out_.size() != before) quiet_since = clock::now();
  }
  return exit_status_;
}

}  // namespace test_support
