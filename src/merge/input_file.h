// A file open for reading in large blocks, closed on every way out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace merge {

class input_file {
 public:
  // What may be read at a path. A folder's entries are regular files, since
  // a pipe among them could keep the merge waiting for a writer forever; a
  // file named on purpose may be a named pipe or a device as well.
  enum class kinds : std::uint8_t { regular, any };

  // Opens `path`. Throws run_error "NAME: cannot open: REASON", `name`
  // standing for the file in messages (the reader keeps a view of it), and,
  // for `kinds::regular`, at once, without waiting for a writer, "NAME:
  // cannot read: it is a named pipe, not a regular file" for an entry that
  // is neither a regular file nor a folder (a pipe, a device, a socket).
  // With `kinds::any`, opening a named pipe waits for its writer.
  // `shown_path` names it where the command line does (empty: by `name`);
  // the file keeps a view of it too.
  input_file(const std::filesystem::path& path, std::string_view name,
             std::string_view shown_path = {}, kinds allowed = kinds::regular);

  // Standard input, read as bytes and left open at the end.
  struct standard_input_t {};
  static constexpr standard_input_t standard_input{};
  input_file(standard_input_t, std::string_view name, std::string_view shown_path = {});
  ~input_file();
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;

  // Reads up to `size` bytes into `buffer`; returns how many, 0 at the end.
  // Throws run_error "NAME: cannot read: REASON" when reading fails, so a
  // file that cannot be read (a folder, say) is never taken for an empty one.
  std::size_t read(char* buffer, std::size_t size);

  // For a second reading: true for an input that can be read twice (a
  // regular file), whose place rewind() then goes back to; false for one
  // that cannot (a pipe, a terminal), and nothing is done.
  bool remember_start();
  // Goes back to where remember_start() found the input. Throws run_error
  // "NAME: cannot read: REASON" when it cannot.
  void rewind();

 private:
  [[noreturn]] void fail(std::string_view what, int error) const;

  int fd_ = -1;
  bool owned_ = true;  // closed at the end: not standard input
  long long start_ = 0;  // where remember_start() found the input
  std::string_view name_;
  std::string_view shown_path_;
};

}  // namespace merge
