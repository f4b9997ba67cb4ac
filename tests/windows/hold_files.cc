// A Windows program that holds files open the way a spreadsheet program
// holds an open workbook: others may read it, but not write, rename or
// delete it. Prints "held" once every file is open, then waits for its
// standard input to end.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    HANDLE h = CreateFileW(argv[i], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "cannot open argument %d: error %lu\n", i, GetLastError());
      return 1;
    }
  }
  std::puts("held");
  std::fflush(stdout);
  char buffer[256];
  DWORD n;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) && n > 0) {
  }
  return 0;
}
