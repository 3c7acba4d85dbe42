// A clean run-time state, a private program folder and a simulated meter.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "daily_log.h"
#include "logs.h"
#include "meter_sim.h"
#include "polling_worker.h"
#include "program_dir.h"
#include "serial_port.h"
#include "shared_state.h"
#include "text_utils.h"

namespace lcr::testing {

// Collects what the worker hands over, as the window would.
class RecordingSink : public ReadingSink {
  public:
    // Runs on the worker's thread; the append and the notify both happen under the lock, so a test
    // thread waiting in waitForReadings cannot miss a reading that lands just before it starts
    // waiting.
    void readingArrived(const ReadingParts& parts) override {
        std::lock_guard lock(mLock);
        mReadings.push_back(parts);
        mChanged.notify_all();
    }
    // The flag is only ever set, never cleared, so a loss stays visible to any later waitForLoss.
    void portLost() override {
        std::lock_guard lock(mLock);
        mLost = true;
        mChanged.notify_all();
    }
    // Counts every reading collected so far, not only those that arrive after the call: waiting
    // for 2 right after one reading returns as soon as one more comes. Returns false on timeout.
    bool waitForReadings(std::size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mLock);
        return mChanged.wait_for(lock, timeout, [&] { return mReadings.size() >= count; });
    }
    bool waitForLoss(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mLock);
        return mChanged.wait_for(lock, timeout, [&] { return mLost; });
    }
    // Returns a copy, so the caller can inspect it while the worker keeps appending.
    std::vector<ReadingParts> readings() {
        std::lock_guard lock(mLock);
        return mReadings;
    }

  private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<ReadingParts> mReadings;
    bool mLost = false;
};

class LinkTest : public ::testing::Test {
  protected:
    // The folder name carries the process id and the test name, so concurrent test processes and
    // successive tests never share logs. A folder left behind by a crashed run is removed first.
    // The log folder and clock are reset, so logs land in dir / "log" with real time unless a test
    // sets them.
    void SetUp() override {
        ResetSharedState();
        dir = std::filesystem::temp_directory_path() /
              ("lcr-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        SetProgramDir(dir.string());
        SetLogDir({});
        SetLogClock(nullptr);
    }
    // The program folder is unset before its files are removed.
    void TearDown() override {
        SetProgramDir({});
        std::filesystem::remove_all(dir);
    }

    // An empty suffix names today's daily log; kReadingLogSuffix names the reading log beside it.
    std::filesystem::path logFile(std::string_view suffix = {}) const {
        return DailyLogFile(dir / "log", suffix);
    }

    // The lines of a log file without their CR LF, each without its time stamp.
    std::vector<std::string> logTexts(std::string_view suffix = {}) const {
        return DailyLogTexts(dir / "log", suffix);
    }

    std::filesystem::path dir;
};

// Only whole lines equal to the text count, not lines that merely contain it.
inline std::size_t CountOf(const std::vector<std::string>& lines, std::string_view line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace lcr::testing
