// Where the rows go: standard output or a file, one write() a line, so every
// line is out of the process as soon as it is made.
#pragma once

#include <memory>
#include <string>

#include "log_rows.h"
#include "options.h"

namespace lcr::logger {

class RowOutput {
  public:
    // Standard output for an empty `path`. A file is created; an existing one
    // is refused unless `append`. nullptr with `error` set when neither works.
    static std::unique_ptr<RowOutput> open(const std::string& path, bool append, Format format,
                                           std::string& error);
    ~RowOutput();
    RowOutput(const RowOutput&) = delete;
    RowOutput& operator=(const RowOutput&) = delete;

    // The CSV header goes before the first row unless the output is a file
    // that already holds something. False when the write failed (see error()).
    bool write(const LogRow& row);
    const std::string& error() const { return mError; }
    long rowsWritten() const { return mRows; }

    // A file this run created and never wrote to is removed again, so that a
    // run that could not start leaves nothing behind that a rerun would refuse.
    void removeIfUnused();

  private:
    RowOutput(int fd, std::string path, bool created, bool header, Format format);
    bool writeAll(const std::string& bytes);

    int mFd;
    std::string mPath;  // empty for standard output
    bool mCreated;
    bool mHeaderDue;
    Format mFormat;
    long mRows = 0;
    std::string mError;
};

}  // namespace lcr::logger
