// Measures lcrdesk-log as a whole process while it logs a paced simulator,
// side by side with the bare client (one "FETCH:INT?" at the same interval
// on a second paced simulator, nothing else):
//  1. CPU time of the whole lcrdesk-log process against the bare client's
//     thread, in total and per reading, and their ratio;
//  2. lcrdesk-log's resident memory, sampled every few seconds, which should
//     stay flat.
//
// Usage: bench_logger [seconds, default 600]
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "protocol.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The bare client paces itself with this, and StartLogger hands lcrdesk-log the same half second
// as "0.5", so both must change together.
constexpr auto kInterval = 500ms;  // the window's cycle, lcrdesk-log's default
constexpr auto kMemorySample = 5s;

// Counts only the calling thread, so inside RunBareClient it measures the bare client alone and
// leaves out the main thread's memory sampling.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Resident set of a process in KiB, 0 when it cannot be read.
long ResidentKib(pid_t pid) {
    // Reads the Linux /proc status line such as "VmRSS:   12345 kB"; stol skips the spaces and
    // stops at " kB". If the file cannot be opened, for example because the process is gone, the
    // loop never runs and 0 comes back.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// Written only by the client thread and read by Measure after join(), which orders the writes
// before the reads.
struct BareRun {
    double cpu = 0;
    long readings = 0;
};

// The bare client: a reading at a fixed pace until told to stop.
void RunBareClient(const std::string& port, const std::atomic<bool>& stop, BareRun& run) {
    const lcr::PortOpenResult opened = lcr::OpenCommPort(port, 9600);
    const std::string frame = lcr::CommandFrame(lcr::cmd::kFetch);
    // Taken after the port is opened and the frame built, so setup is not charged to the readings.
    const double cpuBefore = ThreadCpuSeconds();
    auto next = Clock::now();
    while (!stop) {
        std::this_thread::sleep_until(next);
        // An empty reply, from the three-second limit or a failed read, is not counted as a
        // reading, but its CPU time still is.
        if (!lcr::bench::BareExchange(opened.handle, frame).empty()) {
            ++run.readings;
        }
        // Keeps the interval without bursts: if next is 0 ms and an exchange ends at 700 ms, next
        // becomes 700 ms, not 500 ms.
        next = std::max(next + kInterval, Clock::now());
    }
    run.cpu = ThreadCpuSeconds() - cpuBefore;
    lcr::CloseCommPort(opened.handle);
}

pid_t StartLogger(const std::string& port, const fs::path& output) {
    const std::string exe = std::string(LCR_BIN_DIR) + "/lcrdesk-log";
    const std::string out = output.string();
    const char* argv[] = {exe.c_str(), "--quiet",   "--interval", "0.5",
                          "--output",  out.c_str(), port.c_str(), nullptr};
    pid_t pid = -1;
    // Returns -1 when lcrdesk-log cannot be spawned; the cast only satisfies posix_spawn's char*
    // const[] parameter.
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        return -1;
    }
    return pid;
}

long RowsIn(const fs::path& csv) {
    std::ifstream in(csv);
    long lines = 0;
    for (std::string line; std::getline(in, line);) {
        ++lines;
    }
    // For example, a header plus 1200 rows gives 1200; a missing or empty file gives 0.
    return std::max(0L, lines - 1);  // the header
}

int Measure(const fs::path& dir, int seconds) {
    // Both simulators outlive the logger, which is reaped before Measure returns and their
    // destructors stop them.
    lcr::bench::Simulator bareSim(dir, "bench-bare", {"--pace"});
    lcr::bench::Simulator logSim(dir, "bench-logger", {"--pace"});
    if (!bareSim.ready() || !logSim.ready()) {
        std::fprintf(stderr, "lcrdesk-sim did not publish its ports in %s\n", dir.c_str());
        return 1;
    }
    const fs::path csv = dir / "readings.csv";
    // Taken before the spawn, so the logger's startup falls inside the wall time it is compared
    // with.
    const auto start = Clock::now();
    const pid_t logger = StartLogger(logSim.port(), csv);
    if (logger < 0) {
        std::fprintf(stderr, "could not start lcrdesk-log\n");
        return 1;
    }
    std::atomic<bool> stop{false};
    BareRun bare;
    std::thread client(RunBareClient, bareSim.port(), std::cref(stop), std::ref(bare));

    std::vector<long> resident;
    // This loop is also how the main thread waits out the run: 600 seconds gives 120 samples, at 5
    // s, 10 s and so on.
    for (auto sample = start + kMemorySample; sample <= start + std::chrono::seconds(seconds);
         sample += kMemorySample) {
        std::this_thread::sleep_until(sample);
        resident.push_back(ResidentKib(logger));
    }
    stop = true;
    client.join();
    // SIGINT lets the logger stop on its own; wait4 then reaps it and fills usage with the CPU
    // time it used.
    kill(logger, SIGINT);
    int status = 0;
    rusage usage{};
    wait4(logger, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double loggerCpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    const long rows = RowsIn(csv);

    std::printf("%.0f s side by side, a reading every %lld ms\n", wall,
                static_cast<long long>(kInterval.count()));
    std::printf("bare client:  %.3f s CPU = %.3f %% of one core, %ld readings, %.3f ms a reading\n",
                bare.cpu, 100.0 * bare.cpu / wall, bare.readings,
                1000.0 * bare.cpu / static_cast<double>(std::max(1L, bare.readings)));
    std::printf(
        "lcrdesk-log:  %.3f s CPU = %.3f %% of one core, %ld rows, %.3f ms a reading "
        "(whole process, exit status %d)\n",
        loggerCpu, 100.0 * loggerCpu / wall, rows,
        1000.0 * loggerCpu / static_cast<double>(std::max(1L, rows)),
        WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    // For example, 3 s over 1200 rows is 2.5 ms a reading; against a bare 1.2 s over 1200 readings
    // (1 ms), the ratio is 2.5.
    const double perReadingRatio = (loggerCpu / static_cast<double>(std::max(1L, rows))) /
                                   (bare.cpu / static_cast<double>(std::max(1L, bare.readings)));
    std::printf(
        "ratio lcrdesk-log / bare client: %.2f in total, %.2f a reading (goal: at most 2)\n",
        loggerCpu / bare.cpu, perReadingRatio);
    if (!resident.empty()) {
        std::printf(
            "lcrdesk-log resident memory: %ld KiB after %lld s, %ld KiB at the end, "
            "%ld KiB at most; growth %+ld KiB\n",
            resident.front(), static_cast<long long>(kMemorySample.count()), resident.back(),
            *std::max_element(resident.begin(), resident.end()),
            resident.back() - resident.front());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // At least 10 seconds, so memory is sampled at least twice.
    const int seconds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
    const fs::path dir =
        fs::temp_directory_path() / ("lcr-bench-logger-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const int status = Measure(dir, seconds);
    // Runs whatever Measure returned.
    fs::remove_all(dir);
    return status;
}
