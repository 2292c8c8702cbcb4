// Whole-process timings of matice against the reference floor: repeated
// runs, each with its input in a file, its output into a pipe or /dev/null.
//   bench MATICE REFERENCE [RUNS]
// Prints the median time per run, the ratio matice/reference and the peak
// memory of each program.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Scenario {
  const char* name;
  const char* input;
  bool intoPipe;  // else /dev/null
};

struct Measure {
  double secondsPerRun = 0;
  long peakKiB = 0;
};

void DrainAndClose(int descriptor) {
  char buffer[65536];
  while (read(descriptor, buffer, sizeof buffer) > 0) {
  }
  close(descriptor);
}

// One run: the exit status, and the child's peak memory into `peakKiB`.
int RunOnce(const char* program, const std::string& inputPath, bool intoPipe, long& peakKiB) {
  int out[2] = {-1, -1};
  if (intoPipe && pipe(out) != 0) std::exit(2);
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(inputPath.c_str(), O_RDONLY);
    dup2(in, 0);
    const int sink = intoPipe ? out[1] : open("/dev/null", O_WRONLY);
    dup2(sink, 1);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (intoPipe) {
    close(out[1]);
    DrainAndClose(out[0]);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (usage.ru_maxrss > peakKiB) peakKiB = usage.ru_maxrss;
  return status;
}

// The mean time of one run over a batch.
double TimeBatch(const char* program, const std::string& inputPath, bool intoPipe, int runs,
                 long& peakKiB) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    if (RunOnce(program, inputPath, intoPipe, peakKiB) != 0) {
      std::fprintf(stderr, "%s did not end with 0\n", program);
      std::exit(1);
    }
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / runs;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The two programs in alternating batches, so that a change in the
// machine's load touches both alike; each gets the median of its batches.
void Compare(const char* matice, const char* reference, const std::string& inputPath, bool intoPipe,
             int runs, Measure& maticeMeasure, Measure& referenceMeasure) {
  constexpr int Batches = 11;
  const int perBatch = std::max(1, runs / Batches);
  TimeBatch(matice, inputPath, intoPipe, perBatch, maticeMeasure.peakKiB);  // warm up
  TimeBatch(reference, inputPath, intoPipe, perBatch, referenceMeasure.peakKiB);
  std::vector<double> maticeTimes, referenceTimes;
  for (int batch = 0; batch < Batches; ++batch) {
    maticeTimes.push_back(TimeBatch(matice, inputPath, intoPipe, perBatch, maticeMeasure.peakKiB));
    referenceTimes.push_back(
        TimeBatch(reference, inputPath, intoPipe, perBatch, referenceMeasure.peakKiB));
  }
  maticeMeasure.secondsPerRun = Median(maticeTimes);
  referenceMeasure.secondsPerRun = Median(referenceTimes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s MATICE REFERENCE [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 3 ? std::atoi(argv[3]) : 500;
  const Scenario scenarios[] = {
      {"size 1 into a pipe (start-up)", "1\n", true},
      {"size 99 into /dev/null (9,902 writes)", "99\n", false},
  };
  std::printf("%-40s %14s %14s %7s %12s %12s\n", "run", "matice", "reference", "ratio",
              "matice peak", "ref. peak");
  for (const Scenario& scenario : scenarios) {
    char path[] = "/tmp/matice-bench-XXXXXX";
    const int file = mkstemp(path);
    if (write(file, scenario.input, std::char_traits<char>::length(scenario.input)) < 0) return 2;
    close(file);
    Measure matice, reference;
    Compare(argv[1], argv[2], path, scenario.intoPipe, runs, matice, reference);
    unlink(path);
    std::printf("%-40s %11.1f us %11.1f us %7.3f %8ld KiB %8ld KiB\n", scenario.name,
                matice.secondsPerRun * 1e6, reference.secondsPerRun * 1e6,
                matice.secondsPerRun / reference.secondsPerRun, matice.peakKiB, reference.peakKiB);
  }
  return 0;
}
