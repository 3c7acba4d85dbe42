#include "serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace lcr {

namespace {

constexpr int kMaxChunk = 256;
// A write has no limit of its own; this only keeps a wedged device from
// holding the port lock for ever.
constexpr int kWriteStallMs = 3000;

std::string ErrnoText(int err) {
    char buf[256];
    // The GNU strerror_r returns the text, which may not be in buf.
    return strerror_r(err, buf, sizeof buf);
}

PortError ClassifyOpenErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return PortError::NotFound;
        case EACCES:
        case EPERM:
            return PortError::PermissionDenied;
        case EBUSY:
        case EWOULDBLOCK:
            return PortError::Busy;
        case ENOTTY:
            return PortError::NotATerminal;
        default:
            return PortError::Other;
    }
}

PortOpenResult OpenFailure(int fd, int err) {
    if (fd >= 0) {
        ::close(fd);
    }
    PortOpenResult result;
    result.error = ClassifyOpenErrno(err);
    result.sysErrno = err;
    result.reason = ErrnoText(err);
    return result;
}

bool IsHangUpErrno(int err) {
    return err == EIO || err == ENXIO || err == ENODEV || err == EPIPE;
}

bool BaudToSpeed(int baud, speed_t& speed) {
    switch (baud) {
        case 1200:
            speed = B1200;
            return true;
        case 2400:
            speed = B2400;
            return true;
        case 4800:
            speed = B4800;
            return true;
        case 9600:
            speed = B9600;
            return true;
        case 19200:
            speed = B19200;
            return true;
        case 38400:
            speed = B38400;
            return true;
        case 57600:
            speed = B57600;
            return true;
        case 115200:
            speed = B115200;
            return true;
        default:
            return false;
    }
}

// Raw 8N1 without flow control; a read returns as soon as one byte is there
// (the descriptor stays non-blocking, so an empty queue gives EAGAIN).
bool ApplyLineSettings(int fd, int baud) {
    speed_t speed{};
    if (!BaudToSpeed(baud, speed)) {
        errno = EINVAL;
        return false;
    }
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        return false;
    }
    cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) {
        return false;
    }
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        return false;
    }
    return tcflush(fd, TCIOFLUSH) == 0;
}

// Every CR LF pair goes, wherever it stands; a lone CR or LF stays.
std::string RemoveCrLfPairs(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i;
            continue;
        }
        out.push_back(bytes[i]);
    }
    return out;
}

}  // namespace

PortOpenResult OpenCommPort(const std::string& device, int baud) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return OpenFailure(-1, errno);
    }
    // Two programs writing to one meter would garble both exchanges.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return OpenFailure(fd, errno);
    }
    if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) {
        return OpenFailure(fd, errno);
    }
    if (!ApplyLineSettings(fd, baud)) {
        const int err = errno;
        ::ioctl(fd, TIOCNXCL);
        return OpenFailure(fd, err);
    }
    PortOpenResult result;
    result.handle = fd;
    return result;
}

void CloseCommPort(PortHandle handle) {
    if (handle == kInvalidPort) {
        return;
    }
    // The exclusive mode outlives our descriptor while anyone else holds the
    // device open; drop it so the next open is not refused.
    ::ioctl(handle, TIOCNXCL);
    ::close(handle);
}

int InQueueCount(PortHandle handle) {
    int waiting = 0;
    if (::ioctl(handle, FIONREAD, &waiting) != 0) {
        return 0;
    }
    return std::clamp(waiting, 0, kMaxChunk);
}

ReadResult ReadReply(PortHandle handle, int seconds, int wakeFd) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    ReadResult result;
    std::string received;
    char buf[kMaxChunk];

    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0) {
            result.status = ReadStatus::TimedOut;
            result.partial = std::move(received);
            return result;
        }
        // poll() passes over an entry whose descriptor is -1.
        pollfd fds[2] = {{handle, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const pollfd& pfd = fds[0];
        const int ready = ::poll(fds, 2, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            result.status = ReadStatus::HungUp;
            return result;
        }
        if (ready == 0) {
            continue;  // the deadline test above ends the read
        }
        if (fds[1].revents != 0) {
            result.status = ReadStatus::Abandoned;
            return result;
        }
        if ((pfd.revents & POLLIN) == 0) {
            result.status = ReadStatus::HungUp;  // POLLHUP, POLLERR or POLLNVAL alone
            return result;
        }
        const int want = std::max(InQueueCount(handle), 1);
        const ssize_t got = ::read(handle, buf, static_cast<std::size_t>(want));
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (got <= 0) {
            // With VMIN 1 and O_NONBLOCK, 0 means the other end hung up.
            result.status = ReadStatus::HungUp;
            return result;
        }
        const auto count = static_cast<std::size_t>(got);
        if (result.dropped == 0 && received.size() + count <= kMaxReplyBytes) {
            received.append(buf, count);
        } else {
            // A flood must not grow memory or the log: count it, keep nothing.
            result.dropped += received.size() + count;
            received.clear();
        }
        // Only the last byte of a chunk decides: a line feed inside a chunk
        // followed by more bytes does not end the reply.
        if (buf[got - 1] == '\n') {
            result.status = ReadStatus::Line;
            result.text = RemoveCrLfPairs(received);
            return result;
        }
    }
}

WriteStatus WriteAll(PortHandle handle, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(handle, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            pollfd pfd{handle, POLLOUT, 0};
            const int ready = ::poll(&pfd, 1, kWriteStallMs);
            if (ready > 0 && (pfd.revents & POLLOUT) != 0) {
                continue;
            }
            if (ready > 0) {
                return WriteStatus::HungUp;
            }
            return WriteStatus::Failed;
        }
        return n < 0 && IsHangUpErrno(errno) ? WriteStatus::HungUp : WriteStatus::Failed;
    }
    return WriteStatus::Ok;
}

bool DiscardInput(PortHandle handle) {
    pollfd pfd{handle, POLLIN, 0};
    if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return false;
    }
    if (::tcflush(handle, TCIFLUSH) != 0 && IsHangUpErrno(errno)) {
        return false;
    }
    return true;
}

}  // namespace lcr
