// Measures, against a separate lcrdesk-sim process pacing every byte at
// 9600-baud wire time, so that only our own process is counted:
//  1. the CPU time of the polling worker over a stretch of polling;
//  2. the time send() adds beyond the wire time of command and reply.
//
// Usage: bench_link [polling seconds, default 10] [exchanges, default 100]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "polling_worker.h"
#include "process_cpu.h"
#include "program_dir.h"
#include "protocol.h"
#include "text_utils.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// 8N1: ten bit times a byte.
constexpr double kByteSeconds = 10.0 / 9600.0;

void MeasurePollingCpu(lcr::TsmThread& worker, int seconds) {
    worker.send(lcr::CommandFrame(lcr::cmd::kRemote));  // lets the polling begin
    worker.start();
    const double cpuBefore = lcr::testing::ProcessCpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpu = lcr::testing::ProcessCpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    lcr::gStopPolling = true;
    while (lcr::gPortThread != nullptr) {
        std::this_thread::sleep_for(5ms);
    }
    std::printf("polling: %.1f s wall, %.4f s CPU = %.3f %% of one core\n", wall, cpu,
                100.0 * cpu / wall);
}

// What an exchange takes beyond the wire time of its bytes, in milliseconds.
using Exchanger = std::function<std::string(const std::string& frame)>;

std::vector<double> BeyondWireTimes(const Exchanger& exchange, int exchanges) {
    const std::string command = lcr::CommandFrame(lcr::cmd::kIdentify);
    std::vector<double> beyondMs;
    for (int i = 0; i < exchanges; ++i) {
        const auto start = Clock::now();
        const std::string reply = exchange(command);
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        // The reply came with CR LF, which neither exchange returns.
        const double wire = static_cast<double>(command.size() + reply.size() + 2) * kByteSeconds;
        beyondMs.push_back((took - wire) * 1000.0);
    }
    std::sort(beyondMs.begin(), beyondMs.end());
    return beyondMs;
}

void Report(const char* what, const std::vector<double>& ms) {
    std::printf("%s: median %.3f ms, 90th percentile %.3f ms, worst %.3f ms\n", what,
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back());
}

void MeasureSendOverhead(const std::string& port, int exchanges) {
    {
        const lcr::PortOpenResult bare = lcr::OpenCommPort(port, 9600);
        Report("bare client beyond wire time",
               BeyondWireTimes(
                   [&](const std::string& f) { return lcr::bench::BareExchange(bare.handle, f); },
                   exchanges));
        lcr::CloseCommPort(bare.handle);
    }
    lcr::gStopPolling = false;
    lcr::TsmThread worker(port, nullptr);
    Report("send() beyond wire time",
           BeyondWireTimes([&](const std::string& f) { return worker.send(f); }, exchanges));
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int exchanges = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;

    const auto dir =
        std::filesystem::temp_directory_path() / ("lcr-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    lcr::SetProgramDir(dir.string());  // the logs go there, not beside the program

    int status = 0;
    {
        lcr::bench::Simulator sim(dir, "bench-meter", {"--pace"});
        if (!sim.ready()) {
            std::fprintf(stderr, "lcrdesk-sim did not publish its port in %s\n", dir.c_str());
            status = 1;
        } else {
            {
                lcr::TsmThread worker(sim.port(), nullptr);
                lcr::gPortThread = &worker;
                MeasurePollingCpu(worker, seconds);
            }
            MeasureSendOverhead(sim.port(), exchanges);
        }
    }
    std::filesystem::remove_all(dir);
    return status;
}
