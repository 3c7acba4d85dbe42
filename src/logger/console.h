// What lcrdesk-log tells its operator on standard error: notes, errors and,
// on a terminal, one progress line rewritten in place.
#pragma once

#include <string>
#include <string_view>

#include "log_rows.h"

namespace lcr::logger {

// Writes all of `text` to `fd` (standard output or error); a stream that
// takes no more is left at that.
void WriteText(int fd, std::string_view text);

// "12 readings, 6.0 s, 2.00/s, last 1234.5 Ω"
std::string ProgressText(long readings, double elapsedSeconds, const LogRow& last);

class Console {
  public:
    // `progress`: standard error is a terminal and progress is wanted.
    Console(bool quiet, bool progress) : mQuiet(quiet), mProgress(progress && !quiet) {}
    ~Console() { finishProgress(); }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void note(std::string_view text);   // left out with --quiet
    void error(std::string_view text);  // always
    void progress(long readings, double elapsedSeconds, const LogRow& last);
    // Ends the progress line, so what follows starts on a line of its own.
    void finishProgress();

  private:
    void line(std::string_view text);

    bool mQuiet;
    bool mProgress;
    bool mProgressShown = false;
};

}  // namespace lcr::logger
