/*
 * Opens where log rows go and writes each row with a single WriteAll call, putting the CSV header
 * in front of the first row when one is due. open() chooses between creating the file and
 * appending to it, and decides whether a header is due. write() builds the bytes for a row, and
 * writeAll() keeps a message when a write fails. removeIfUnused() takes back a file this run
 * created if no row ever reached it.
 */
#include "row_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "serial_port.h"

namespace lcr::logger {

namespace {

// This is descriptor 1, which belongs to the whole process, so the destructor leaves it open.
constexpr int kStdout = 1;

std::string ErrnoText(int err) {
    char buf[256];
    return strerror_r(err, buf, sizeof buf);
}

// A header belongs at the top only: not after the rows of an appended file.
bool HoldsSomething(int fd) {
    struct stat st {};
    // A pipe or terminal is never a regular file, so standard output sent to one still gets a
    // header.
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

}  // namespace

std::unique_ptr<RowOutput> RowOutput::open(const std::string& path, bool append, Format format,
                                           std::string& error) {
    const bool csv = format == Format::Csv;
    if (path.empty()) {
        return std::unique_ptr<RowOutput>(
            new RowOutput(kStdout, {}, false, csv && !HoldsSomething(kStdout), format));
    }
    // O_EXCL makes the existence check and the creation one step, so only a file this call really
    // created is marked for removeIfUnused.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    bool created = fd >= 0;
    // Any other failure keeps its errno and falls through to the message below.
    if (fd < 0 && errno == EEXIST) {
        if (!append) {
            error = "'" + path + "' exists; give --append to add to it";
            return nullptr;
        }
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0) {
        error = "cannot open '" + path + "': " + ErrnoText(errno);
        return nullptr;
    }
    return std::unique_ptr<RowOutput>(
        new RowOutput(fd, path, created, csv && !HoldsSomething(fd), format));
}

RowOutput::RowOutput(int fd, std::string path, bool created, bool header, Format format)
    : mFd(fd), mPath(std::move(path)), mCreated(created), mHeaderDue(header), mFormat(format) {}

RowOutput::~RowOutput() {
    if (mFd != kStdout) {
        ::close(mFd);
    }
}

bool RowOutput::write(const LogRow& row) {
    std::string bytes;
    if (mHeaderDue) {
        // With the first row, so a run that never reads leaves no lone header.
        bytes = CsvHeader();
    }
    bytes += mFormat == Format::Csv ? CsvLine(row) : JsonLine(row);
    if (!writeAll(bytes)) {
        return false;
    }
    // Cleared only after a successful write, so after a failed first write the header is still
    // due.
    mHeaderDue = false;
    ++mRows;
    return true;
}

void RowOutput::removeIfUnused() {
    if (mCreated && mRows == 0) {
        ::unlink(mPath.c_str());
        mCreated = false;
    }
}

bool RowOutput::writeAll(const std::string& bytes) {
    // Cleared first, so a failure that sets no errno is reported as EIO rather than as some
    // earlier error.
    errno = 0;
    if (lcr::WriteAll(mFd, bytes) == lcr::WriteStatus::Ok) {
        return true;
    }
    const std::string where = mPath.empty() ? "standard output" : "'" + mPath + "'";
    mError = "cannot write to " + where + ": " + ErrnoText(errno != 0 ? errno : EIO);
    return false;
}

}  // namespace lcr::logger
