// The entry point of bench_localdb: every registered benchmark of the
// folder, inside an offscreen QApplication.
#include "../bench_support/offscreen_bench.h"

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv); }
