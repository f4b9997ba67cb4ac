/*
 * Writes go through the C library's buffer, so an error may show only in finish(), which must
 * follow the last write.
 */
#include "zip/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "run_error.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace package {

namespace {

[[noreturn]] void fail(int error) {
  throw run_error(std::string("cannot write the workbook to standard output: ") +
                  (error != 0 ? std::strerror(error) : "the write failed"));
}

}  // namespace

standard_output::standard_output() {
#ifdef _WIN32
  // Text mode would write each line feed byte as two bytes and spoil binary data.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

void standard_output::write(std::string_view data) {
  // Cleared so that fail() cannot report an older error.
  errno = 0;
  if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size()) fail(errno);
}

void standard_output::finish() {
  errno = 0;
  if (std::fflush(stdout) != 0) fail(errno);
}

}  // namespace package
