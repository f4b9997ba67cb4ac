// compressing_threads: prints how many compressing threads csvmerge starts
// beside its own under this process's affinity and cgroup limits, from the
// package module's own count, and the processors that count follows. For
// bench/run.sh, which runs it under the same taskset as the tool.
#include <cstdio>

#include "zip/deflate_worker.h"
#include "zip/processors.h"

int main() {
  std::printf("%zu %zu\n", package::deflate_worker::default_threads(), package::usable_processors());
  return 0;
}
