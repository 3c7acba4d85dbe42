/*
 * Writes the logger's notes, errors and progress to standard error, each message prefixed with the
 * program name. Progress is redrawn in place, and mProgressShown records that the cursor still
 * sits on that unfinished line, so the next note or error, or the destructor, first ends it with a
 * line feed.
 */
#include "console.h"

#include <unistd.h>

#include <cstdio>

#include "serial_port.h"

namespace lcr::logger {

namespace {

constexpr int kStderr = 2;
constexpr std::string_view kProgram = "lcrdesk-log: ";
// Return to the line start and erase to its end (the ANSI sequence), so a shorter progress text
// leaves no tail of the previous one.
constexpr std::string_view kClearLine = "\r\x1b[K";

std::string LastValueText(const LogRow& last) {
    if (!last.value) {
        return std::string(StatusText(last.status));
    }
    std::string text = NumberText(*last.value);
    if (!last.unit.empty()) {
        text += " " + PrintableText(last.unit);
    }
    return text;
}

}  // namespace

void WriteText(int fd, std::string_view text) {
    lcr::WriteAll(fd, text);  // nothing is left to tell a failure to
}

std::string ProgressText(long readings, double elapsedSeconds, const LogRow& last) {
    // The first reading comes at once: the rate counts the gaps after it.
    const double rate =
        readings > 1 && elapsedSeconds > 0 ? static_cast<double>(readings - 1) / elapsedSeconds : 0;
    // With 3 readings after 1.0 s the rate is 2 gaps / 1.0 s = 2.00/s; a lone reading or zero
    // elapsed time shows 0.00/s.
    char text[96];
    std::snprintf(text, sizeof text, "%ld reading%s, %.1f s, %.2f/s, last ", readings,
                  readings == 1 ? "" : "s", elapsedSeconds, rate);
    return text + LastValueText(last);
}

void Console::note(std::string_view text) {
    if (!mQuiet) {
        line(text);
    }
}

void Console::error(std::string_view text) {
    line(text);
}

void Console::progress(long readings, double elapsedSeconds, const LogRow& last) {
    if (!mProgress) {
        return;
    }
    WriteText(kStderr, std::string(kClearLine) + ProgressText(readings, elapsedSeconds, last));
    mProgressShown = true;
}

void Console::finishProgress() {
    if (mProgressShown) {
        WriteText(kStderr, "\n");
        mProgressShown = false;
    }
}

void Console::line(std::string_view text) {
    finishProgress();
    WriteText(kStderr, std::string(kProgram) + std::string(text) + "\n");
}

}  // namespace lcr::logger
