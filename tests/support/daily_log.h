// Today's daily log as the tests read it.
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace lcr::testing {

// Today's log file in `logDir` with `suffix` ("" for the raw log, "_new").
inline std::filesystem::path DailyLogFile(const std::filesystem::path& logDir,
                                          std::string_view suffix = {}) {
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return logDir / (std::string(date) + std::string(suffix) + ".log");
}

// The lines of today's log without their CR LF, each without its time stamp.
inline std::vector<std::string> DailyLogTexts(const std::filesystem::path& logDir,
                                              std::string_view suffix = {}) {
    std::ifstream in(DailyLogFile(logDir, suffix), std::ios::binary);
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const auto comma = line.find(", ");
        texts.push_back(comma == std::string::npos ? line : line.substr(comma + 2));
    }
    return texts;
}

}  // namespace lcr::testing
