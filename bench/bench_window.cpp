// Measures the main window against lcrdesk-sim running as a separate process:
//  1. the longest freeze of the window's event loop (the longest gap between
//     turns of a 5 ms timer on the window's thread) while the operator
//     connects, presses each key that is enabled, disconnects and closes the
//     window, against a meter that never answers and against the paced one;
//     next to it, the same exchanges made by a bare thread while the window's
//     thread only runs its event loop;
//  2. the CPU time of the whole process over a stretch of polling of the
//     paced meter, next to a bare client making the same exchanges at the
//     same time on a thread of its own (its share is taken out).
//
// Usage: bench_window [runs, default 3] [polling seconds, default 10] [cpu]
// With "cpu", only the CPU figures are taken (for a profiler).
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "main_window.h"
#include "process_cpu.h"
#include "program_dir.h"
#include "protocol.h"
#include "rz_button.h"
#include "shared_state.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr char kPortName[] = "bench-meter";
// Events left over from the last action are handled before the next is measured.
constexpr std::chrono::milliseconds kSettle{200};

// The longest gap between two turns of a 5 ms timer: how long the window's
// thread went without processing its events.
class FreezeProbe {
  public:
    FreezeProbe() {
        mTimer.setTimerType(Qt::PreciseTimer);
        mTimer.setInterval(5);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { turn(); });
    }
    void start() {
        mLongest = {};
        mLast = Clock::now();
        mTimer.start();
    }
    double stopMs() {
        turn();
        mTimer.stop();
        return std::chrono::duration<double, std::milli>(mLongest).count();
    }

  private:
    void turn() {
        const auto now = Clock::now();
        mLongest = std::max(mLongest, now - mLast);
        mLast = now;
    }

    QTimer mTimer;
    Clock::duration mLongest{};
    Clock::time_point mLast;
};

// Closes whatever dialog or message box a key opens, as the operator would.
class DialogCloser {
  public:
    DialogCloser() {
        QObject::connect(&mTimer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->done(QDialog::Rejected);
            }
        });
        mTimer.start(50);
    }

  private:
    QTimer mTimer;
};

void RunEventLoopFor(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

std::vector<std::string> TraceLines(const fs::path& trace) {
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::size_t Readings(const std::vector<std::string>& lines) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), lcr::cmd::kFetch));
}

std::unique_ptr<TFrmMain> OpenWindow() {
    auto window = std::make_unique<TFrmMain>();
    window->show();
    auto* c1 = window->findChild<QComboBox*>(QStringLiteral("c1"));
    c1->setCurrentIndex(c1->findText(QString::fromLatin1(kPortName)));
    return window;
}

QAbstractButton* ConnectKey(TFrmMain& window) {
    return window.findChild<QAbstractButton*>(QStringLiteral("rbtn1"));
}

// One operator action, the freeze it caused, and the commands it sent (the
// worker's readings left out).
struct Action {
    std::string name;
    double windowMs = 0;
    std::vector<std::string> commands;
    double bareMs = 0;
};

std::vector<Action> RunWindowActions(const fs::path& trace) {
    FreezeProbe probe;
    DialogCloser closer;
    std::vector<Action> actions;
    auto window = OpenWindow();
    std::size_t seen = TraceLines(trace).size();
    const auto measure = [&](std::string name, const std::function<void()>& run) {
        RunEventLoopFor(kSettle);
        probe.start();
        run();
        Action action{std::move(name), probe.stopMs(), {}, 0};
        const std::vector<std::string> lines = TraceLines(trace);
        std::copy_if(lines.begin() + static_cast<std::ptrdiff_t>(seen), lines.end(),
                     std::back_inserter(action.commands),
                     [](const std::string& line) { return line != lcr::cmd::kFetch; });
        seen = lines.size();
        actions.push_back(std::move(action));
    };

    measure("connect", [&] { ConnectKey(*window)->click(); });
    for (TRzButton* key : window->findChildren<TRzButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (key != ConnectKey(*window) && key->isEnabled()) {
            measure(key->objectName().toStdString(), [&] { key->click(); });
        }
    }
    measure("disconnect", [&] { ConnectKey(*window)->click(); });
    ConnectKey(*window)->click();  // connected again, to be closed
    seen = TraceLines(trace).size();
    measure("close", [&] { window->close(); });
    return actions;
}

// The same exchanges on a thread of their own; the window's thread only runs
// its event loop meanwhile.
double BareThreadFreeze(lcr::PortHandle port, const std::vector<std::string>& commands) {
    FreezeProbe probe;
    std::atomic<bool> done{false};
    RunEventLoopFor(kSettle);
    probe.start();
    std::thread exchanges([&] {
        for (const std::string& command : commands) {
            lcr::bench::BareExchange(port, lcr::CommandFrame(command));
        }
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // the probe wakes it
    }
    exchanges.join();
    return probe.stopMs();
}

void MeasureFreezes(const fs::path& dir, int run, const char* meter, const char* option) {
    const fs::path trace = dir / "trace.txt";
    fs::remove(trace);
    lcr::bench::Simulator sim(dir / "ports", kPortName, {option, "--trace", trace.string()});
    if (!sim.ready()) {
        std::fprintf(stderr, "lcrdesk-sim did not start\n");
        return;
    }
    lcr::ResetSharedState();
    std::vector<Action> actions = RunWindowActions(trace);
    const lcr::PortOpenResult bare = lcr::OpenCommPort(sim.port(), 9600);
    for (Action& action : actions) {
        action.bareMs = BareThreadFreeze(bare.handle, action.commands);
    }
    lcr::CloseCommPort(bare.handle);
    for (const Action& action : actions) {
        std::printf(
            "freeze run %d, %s meter, %-10s: window %8.1f ms, bare thread %6.1f ms, "
            "%zu commands\n",
            run, meter, action.name.c_str(), action.windowMs, action.bareMs,
            action.commands.size());
    }
}

struct CpuFigure {
    double seconds = 0;
    std::size_t readings = 0;
};

double ThreadCpuSeconds(std::thread& thread) {
    clockid_t clock{};
    timespec used{};
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 ||
        clock_gettime(clock, &used) != 0) {
        return 0;
    }
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// What the worker's cycle does, and nothing else: a reading, then a rest of
// more than 500 ms, on a thread of its own until stopped.
class BareClient {
  public:
    explicit BareClient(const std::string& port)
        : mPort(lcr::OpenCommPort(port, 9600).handle), mThread([this] { run(); }) {}
    ~BareClient() {
        {
            std::lock_guard guard(mLock);
            mStop = true;
        }
        mWake.notify_all();
        mThread.join();
        lcr::CloseCommPort(mPort);
    }
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    double cpuSeconds() { return ThreadCpuSeconds(mThread); }
    std::size_t readings() const { return mReadings; }

  private:
    void run() {
        std::unique_lock guard(mLock);
        while (!mStop) {
            guard.unlock();
            if (!lcr::bench::BareExchange(mPort, lcr::CommandFrame(lcr::cmd::kFetch)).empty()) {
                ++mReadings;
            }
            guard.lock();
            mWake.wait_for(guard, 501ms, [&] { return mStop; });
        }
    }

    lcr::PortHandle mPort;
    std::atomic<std::size_t> mReadings{0};
    std::mutex mLock;
    std::condition_variable mWake;
    bool mStop = false;
    std::thread mThread;  // last: it starts once the rest is ready
};

// The window and the bare client poll at the same time, each its own paced
// meter, so whatever else the machine does weighs on both alike. The bare
// client's share is its thread's CPU time; the window's is the rest of the
// process.
void MeasurePollingCpu(const fs::path& dir, int run, std::chrono::milliseconds span) {
    const fs::path trace = dir / "trace.txt";
    fs::remove(trace);
    lcr::bench::Simulator sim(dir / "ports", kPortName, {"--pace", "--trace", trace.string()});
    lcr::bench::Simulator bareSim(dir / "ports", "bench-bare", {"--pace"});
    if (!sim.ready() || !bareSim.ready()) {
        std::fprintf(stderr, "lcrdesk-sim did not start\n");
        return;
    }
    lcr::ResetSharedState();
    auto window = OpenWindow();
    ConnectKey(*window)->click();
    BareClient bare(bareSim.port());
    RunEventLoopFor(kSettle);

    const std::size_t windowBefore = Readings(TraceLines(trace));
    const std::size_t bareBefore = bare.readings();
    const double processBefore = lcr::testing::ProcessCpuSeconds();
    const double bareCpuBefore = bare.cpuSeconds();
    RunEventLoopFor(span);
    const double bareCpu = bare.cpuSeconds() - bareCpuBefore;
    const CpuFigure bareFigure{bareCpu, bare.readings() - bareBefore};
    const CpuFigure windowFigure{lcr::testing::ProcessCpuSeconds() - processBefore - bareCpu,
                                 Readings(TraceLines(trace)) - windowBefore};
    window->close();

    const auto perReading = [](const CpuFigure& f) {
        return f.readings == 0 ? 0.0 : 1000.0 * f.seconds / static_cast<double>(f.readings);
    };
    std::printf(
        "cpu run %d: bare client %.3f s (%zu readings, %.3f ms each), window %.3f s "
        "(%zu readings, %.3f ms each): %.2f times the bare client\n",
        run, bareFigure.seconds, bareFigure.readings, perReading(bareFigure), windowFigure.seconds,
        windowFigure.readings, perReading(windowFigure),
        perReading(windowFigure) / perReading(bareFigure));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const auto span = std::chrono::seconds(argc > 2 ? std::max(1, std::atoi(argv[2])) : 10);
    const bool cpuOnly = argc > 3 && std::string_view(argv[3]) == "cpu";

    const fs::path dir =
        fs::temp_directory_path() / ("lcr-bench-window-" + std::to_string(getpid()));
    fs::create_directories(dir / "ports");
    lcr::SetProgramDir(dir.string());  // Set.ini, ports/ and the logs go there

    for (int run = 1; run <= runs; ++run) {
        if (!cpuOnly) {
            MeasureFreezes(dir, run, "silent", "--silent");
            MeasureFreezes(dir, run, "paced", "--pace");
        }
        MeasurePollingCpu(dir, run, span);
        std::fflush(stdout);
    }
    fs::remove_all(dir);
    return 0;
}
