// The meter on a pseudo-terminal: one thread waits in poll() on the master and
// a wake-up eventfd, so an idle meter costs no CPU.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "meter_sim.h"

namespace lcr::sim {

namespace {

using Clock = std::chrono::steady_clock;

// 9600 baud, 8N1: ten bit times per byte.
constexpr std::chrono::nanoseconds kByteTime{1'000'000'000LL * 10 / 9600};

// Reads errno when it throws, so it must run straight after the failing call; any call in between
// could overwrite errno.
[[noreturn]] void ThrowSystemError(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// ORs FD_CLOEXEC into the existing descriptor flags, so the descriptor is closed in any program
// started by exec; either fcntl failing throws.
void SetCloseOnExec(int fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0) {
        ThrowSystemError("fcntl(FD_CLOEXEC)");
    }
}

// Keeps the other status flags; with O_NONBLOCK, read and write on the master return EAGAIN
// instead of stalling the meter thread's poll loop.
void SetNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        ThrowSystemError("fcntl(O_NONBLOCK)");
    }
}

// Raw bytes both ways: no echo, no line editing, no CR/LF translation.
void MakeRaw(int fd) {
    // Zero-initialised so no field is left indeterminate if tcgetattr fills only part of it.
    termios settings{};
    if (::tcgetattr(fd, &settings) < 0) {
        ThrowSystemError("tcgetattr");
    }
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B9600);
    ::cfsetospeed(&settings, B9600);
    // TCSANOW applies the settings at once, without waiting for queued output to drain.
    if (::tcsetattr(fd, TCSANOW, &settings) < 0) {
        ThrowSystemError("tcsetattr");
    }
}

// Splits a duration into whole seconds and the nanosecond rest, e.g. 1.5 s gives {1, 500000000};
// step clamps the duration at zero first, so the nanosecond part never goes negative.
timespec ToTimespec(Clock::duration d) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

// ---- PtyPair ----

PtyPair::PtyPair() {
    // The null arguments mean no name buffer and default terminal settings and window size;
    // MakeRaw sets the mode afterwards.
    if (::openpty(&mMaster, &mSlave, nullptr, nullptr, nullptr) < 0) {
        ThrowSystemError("openpty");
    }
    // Both descriptors are owned from here on; a constructor that throws runs no destructor, so
    // the catch closes both before rethrowing.
    try {
        SetCloseOnExec(mMaster);
        SetCloseOnExec(mSlave);
        MakeRaw(mSlave);
        MakeRaw(mMaster);
        char name[128];
        // ttyname_r returns its error number instead of setting errno, so it is copied into errno
        // for ThrowSystemError.
        if (const int error = ::ttyname_r(mSlave, name, sizeof name); error != 0) {
            errno = error;
            ThrowSystemError("ttyname_r");
        }
        mSlavePath = name;
    } catch (...) {
        ::close(mMaster);
        ::close(mSlave);
        throw;
    }
}

// The master may already be closed by closeMaster; the slave is only ever closed here.
PtyPair::~PtyPair() {
    closeMaster();
    ::close(mSlave);
}

// Sets mMaster to -1 after closing, so repeated calls and the destructor close it only once;
// master() then returns -1.
void PtyPair::closeMaster() {
    if (mMaster >= 0) {
        ::close(mMaster);
        mMaster = -1;
    }
}

// ---- PtyMeter ----

struct PtyMeter::Impl {
    explicit Impl(MeterOptions opts);
    ~Impl();

    void run();
    void wake();
    // One pass of the loop; false once the meter has vanished or is stopping.
    bool step();
    void readInput();
    void takeBytes(std::string_view bytes, Clock::time_point now);
    void writeDueOutput(Clock::time_point now);
    void answerReadyLine(Clock::time_point now);
    std::optional<std::string> replyFor(const std::string& line, std::chrono::milliseconds& delay);
    void scheduleReply(const std::string& bytes, Clock::time_point start);
    std::optional<Clock::time_point> nextDeadline() const;
    void closeMaster();

    // Declared before pty and meter because the initialiser list builds meter from options after
    // options has been moved in; reordering would hand Meter a moved-from object.
    MeterOptions options;
    PtyPair pty;
    Meter meter;
    int wakeFd = -1;
    std::FILE* traceFile = nullptr;

    // Shared with the callers' threads, under `mutex`.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::string> commands;
    std::string received;
    bool silent = false;
    std::set<std::string> ignored;
    // setReply stores its text with the line end already appended, so replyFor sends these bytes
    // unchanged.
    std::map<std::string, std::string> fixedReplies;  // the bytes sent, line end included
    std::chrono::milliseconds replyDelay{0};
    bool stopRequested = false;
    bool vanishRequested = false;
    bool vanished = false;

    // The meter thread's own.
    struct Line {
        std::string text;  // without the line feed and a carriage return before it
        // When the line's last byte has arrived; with pace this lies in the future and the line
        // waits.
        Clock::time_point ready;
    };
    struct Segment {
        Clock::time_point due;
        std::string bytes;
    };
    // Bytes after the last line feed, carried into the next read.
    std::string partialLine;
    std::deque<Line> lines;
    std::deque<Segment> output;
    Clock::time_point wireFreeAt{};  // when the last received byte has crossed the wire (pace)
    std::optional<Clock::time_point> vanishAt;
    // Set only when a write returned EAGAIN; cleared once poll reports POLLOUT.
    bool outputBlocked = false;  // the slave's queue is full: wait for POLLOUT

    std::thread thread;
};

PtyMeter::Impl::Impl(MeterOptions opts)
    : options(std::move(opts)),
      meter(options),
      silent(options.silent),
      replyDelay(options.replyDelay) {
    SetNonBlocking(pty.master());
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        ThrowSystemError("eventfd");
    }
    if (!options.traceFile.empty()) {
        // The 'e' mode flag is the glibc close-on-exec option; 'a' appends, so earlier traces are
        // kept.
        traceFile = std::fopen(options.traceFile.c_str(), "ae");
        if (traceFile == nullptr) {
            // Saved before close, which can change errno.
            const int error = errno;
            ::close(wakeFd);
            throw std::system_error(error, std::generic_category(),
                                    "cannot open trace file " + options.traceFile);
        }
    }
    // Counts from construction, not from the first command.
    if (options.vanishAfter.count() > 0) {
        vanishAt = Clock::now() + options.vanishAfter;
    }
    // Started last, so a throw above leaves no running thread to join.
    thread = std::thread([this] { run(); });
}

// The stop flag is set under the mutex and the eventfd wakes ppoll; the join must come before
// wakeFd and traceFile are closed, since the thread uses both.
PtyMeter::Impl::~Impl() {
    {
        std::lock_guard lock(mutex);
        stopRequested = true;
    }
    wake();
    thread.join();
    ::close(wakeFd);
    if (traceFile != nullptr) {
        std::fclose(traceFile);
    }
}

// Adds one to the eventfd counter, making it readable so ppoll returns; the result is ignored
// because a failed write leaves the counter nonzero and readable anyway.
void PtyMeter::Impl::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
}

// The final notify under the mutex lets waiters in waitFor and vanish re-check their conditions
// once the thread has ended.
void PtyMeter::Impl::run() {
    while (step()) {
    }
    std::lock_guard lock(mutex);
    changed.notify_all();
}

bool PtyMeter::Impl::step() {
    {
        std::lock_guard lock(mutex);
        if (stopRequested) {
            return false;
        }
        // closeMaster needs the mutex, which is held here.
        if (vanishRequested) {
            closeMaster();
            return false;
        }
    }
    const Clock::time_point now = Clock::now();
    if (vanishAt && now >= *vanishAt) {
        std::lock_guard lock(mutex);
        closeMaster();
        return false;
    }
    // Output is written before lines are answered: answerReadyLine takes a line only once output
    // is empty, so finishing a reply first can free the next line in the same pass.
    writeDueOutput(now);
    answerReadyLine(now);

    pollfd fds[2] = {{wakeFd, POLLIN, 0}, {pty.master(), POLLIN, 0}};
    // POLLOUT is asked for only after EAGAIN; a writable master would otherwise end every ppoll at
    // once.
    if (outputBlocked) {
        fds[1].events |= POLLOUT;
    }
    const auto deadline = nextDeadline();
    timespec timeout{};
    if (deadline) {
        // A deadline already past gives a zero timeout, so ppoll only checks for ready
        // descriptors; with no deadline ppoll waits until input or a wake.
        timeout = ToTimespec(std::max(*deadline - Clock::now(), Clock::duration::zero()));
    }
    const int ready = ::ppoll(fds, 2, deadline ? &timeout : nullptr, nullptr);
    if (ready < 0) {
        // EINTR keeps the loop going; any other error ends the thread.
        return errno == EINTR;
    }
    // Draining the counter stops the eventfd from staying readable and ending every later ppoll at
    // once.
    if (fds[0].revents & POLLIN) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto got = ::read(wakeFd, &count, sizeof count);
    }
    if (fds[1].revents & POLLOUT) {
        outputBlocked = false;
    }
    // A hang-up or error also goes to readInput, whose failing read then closes the master.
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        readInput();
    }
    return true;
}

// The earliest of the vanish time, the first output segment's due time and, only when no output is
// pending, the first line's ready time, since that line cannot be answered earlier. Blocked output
// adds no deadline because POLLOUT wakes the loop instead.
std::optional<Clock::time_point> PtyMeter::Impl::nextDeadline() const {
    std::optional<Clock::time_point> next = vanishAt;
    const auto earliest = [&next](Clock::time_point t) {
        if (!next || t < *next) {
            next = t;
        }
    };
    if (!output.empty() && !outputBlocked) {
        earliest(output.front().due);
    }
    if (output.empty() && !lines.empty()) {
        earliest(lines.front().ready);
    }
    return next;
}

void PtyMeter::Impl::readInput() {
    char buffer[4096];
    // At most 4096 bytes per pass; poll is level-triggered, so the rest is read on the next pass.
    const ssize_t got = ::read(pty.master(), buffer, sizeof buffer);
    if (got > 0) {
        takeBytes({buffer, static_cast<std::size_t>(got)}, Clock::now());
        return;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    // The master reports a hang-up only when no slave is open, which the pair
    // prevents; should it happen anyway, stop listening rather than spin.
    std::lock_guard lock(mutex);
    closeMaster();
    // readInput's caller still returns true, so the next step sees vanishAt passed and ends the
    // loop; its second closeMaster is harmless because PtyPair::closeMaster checks for -1.
    vanishAt = Clock::now();
}

// Arrival starts at the later of now and wireFreeAt, so a new read queues behind bytes still
// crossing the wire. With pace each byte adds kByteTime, 1041666 ns after integer division: a
// six-byte line read at t becomes ready at about t + 6.25 ms. Without pace every line is ready at
// now.
void PtyMeter::Impl::takeBytes(std::string_view bytes, Clock::time_point now) {
    // With pace, each byte arrives one byte time after the one before it.
    Clock::time_point arrival = std::max(now, wireFreeAt);
    std::vector<std::string> complete;
    for (char c : bytes) {
        if (options.pace) {
            arrival += kByteTime;
        }
        if (c != '\n') {
            partialLine += c;
            continue;
        }
        // commands() and the trace file get the line with any carriage return kept; only the
        // queued copy has it removed.
        complete.push_back(partialLine);
        std::string text = std::move(partialLine);
        // Makes the moved-from string empty for the next line.
        partialLine.clear();
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        lines.push_back({std::move(text), arrival});
    }
    wireFreeAt = arrival;

    // Only complete lines are written, even when keepTrace is false; the flush after each read
    // makes them visible to other readers at once.
    if (traceFile != nullptr) {
        for (const std::string& line : complete) {
            std::fwrite(line.data(), 1, line.size(), traceFile);
            std::fputc('\n', traceFile);
        }
        std::fflush(traceFile);
    }
    // Without keepTrace nothing is recorded or notified, so waitFor is woken only by a vanish or
    // the thread ending, or returns at its timeout.
    if (!options.keepTrace) {
        return;
    }
    std::lock_guard lock(mutex);
    received.append(bytes);
    for (std::string& line : complete) {
        commands.push_back(std::move(line));
    }
    changed.notify_all();
}

// A line is answered once the reply before it has gone out completely, as a
// meter works through its commands one at a time.
void PtyMeter::Impl::answerReadyLine(Clock::time_point now) {
    // Lines that get no reply are consumed back to back; once a reply is queued, output is no
    // longer empty and the next line waits until all its bytes are written.
    while (output.empty() && !lines.empty() && lines.front().ready <= now) {
        const Line line = std::move(lines.front());
        lines.pop_front();
        std::chrono::milliseconds delay{0};
        const std::optional<std::string> reply = replyFor(line.text, delay);
        if (reply) {
            // The delay counts from when the line is answered, which can be later than its ready
            // time.
            scheduleReply(*reply, now + delay);
        }
    }
}

// Checks in this order: silent or ignored gives no reply, then a fixed reply is returned as
// stored, then the meter answers. The lock is released before meter.handle, and a reply is read at
// answer time, so a setting changed while a line waits applies to that line.
std::optional<std::string> PtyMeter::Impl::replyFor(const std::string& line,
                                                    std::chrono::milliseconds& delay) {
    {
        std::lock_guard lock(mutex);
        if (silent || ignored.contains(line)) {
            return std::nullopt;
        }
        delay = replyDelay;
        if (const auto fixed = fixedReplies.find(line); fixed != fixedReplies.end()) {
            return fixed->second;
        }
    }
    std::string reply = meter.handle(line);
    if (reply.empty()) {
        return std::nullopt;
    }
    // An empty meter reply stays silent; any other gets the configured line end.
    return reply + options.lineEnd;
}

// With chunkSize 0 the whole reply is one chunk. A 10-byte reply with chunkSize 4 and a 20 ms gap
// gives 4, 4 and 2 bytes due at start, +20 ms and +40 ms. With pace each byte becomes its own
// segment, due one kByteTime after the previous, and gaps add on top.
void PtyMeter::Impl::scheduleReply(const std::string& bytes, Clock::time_point start) {
    const std::size_t chunk = options.chunkSize > 0 ? options.chunkSize : bytes.size();
    Clock::time_point due = start;
    for (std::size_t offset = 0; offset < bytes.size(); offset += chunk) {
        if (offset > 0) {
            due += options.chunkGap;
        }
        const std::string piece = bytes.substr(offset, chunk);
        if (!options.pace) {
            output.push_back({due, piece});
            continue;
        }
        // A byte reaches the other end once its own wire time has passed.
        for (char c : piece) {
            due += kByteTime;
            output.push_back({due, std::string(1, c)});
        }
    }
}

// A partial write erases the written prefix and the loop retries the rest; EAGAIN waits for
// POLLOUT, and any other error drops all pending output.
void PtyMeter::Impl::writeDueOutput(Clock::time_point now) {
    while (!outputBlocked && !output.empty() && output.front().due <= now) {
        Segment& segment = output.front();
        const ssize_t written = ::write(pty.master(), segment.bytes.data(), segment.bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno == EAGAIN) {
            outputBlocked = true;
            return;
        }
        if (written < 0) {
            output.clear();  // nobody can receive it any more
            return;
        }
        segment.bytes.erase(0, static_cast<std::size_t>(written));
        if (segment.bytes.empty()) {
            output.pop_front();
        }
    }
}

// Called with `mutex` held.
void PtyMeter::Impl::closeMaster() {
    pty.closeMaster();
    vanished = true;
    changed.notify_all();
}

PtyMeter::PtyMeter(MeterOptions options) : d(std::make_unique<Impl>(std::move(options))) {}

PtyMeter::~PtyMeter() = default;

const std::string& PtyMeter::slavePath() const {
    return d->pty.slavePath();
}

// Returns a copy taken under the mutex, so the caller reads it without the lock.
std::vector<std::string> PtyMeter::commands() const {
    std::lock_guard lock(d->mutex);
    return d->commands;
}

std::string PtyMeter::received() const {
    std::lock_guard lock(d->mutex);
    return d->received;
}

// Clears only the in-memory trace; the trace file keeps its lines.
void PtyMeter::clearTrace() {
    std::lock_guard lock(d->mutex);
    d->commands.clear();
    d->received.clear();
}

// pred runs with the mutex held, so it must not call commands() or any other locking member: the
// mutex is not recursive. Returns pred's value when the timeout passes.
bool PtyMeter::waitFor(const std::function<bool(const std::vector<std::string>&)>& pred,
                       std::chrono::milliseconds timeout) const {
    std::unique_lock lock(d->mutex);
    return d->changed.wait_for(lock, timeout, [&] { return pred(d->commands); });
}

void PtyMeter::setSilent(bool silent) {
    std::lock_guard lock(d->mutex);
    d->silent = silent;
}

void PtyMeter::setIgnored(std::set<std::string> commands) {
    std::lock_guard lock(d->mutex);
    d->ignored = std::move(commands);
}

// The line end is appended now, from the options the meter was built with.
void PtyMeter::setReply(std::string command, std::string reply) {
    setRawReply(std::move(command), reply + d->options.lineEnd);
}

void PtyMeter::setRawReply(std::string command, std::string bytes) {
    std::lock_guard lock(d->mutex);
    d->fixedReplies[std::move(command)] = std::move(bytes);
}

void PtyMeter::setReplyDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(d->mutex);
    d->replyDelay = delay;
}

// The lock is dropped before waking so the meter thread can take it in step; then waits until the
// thread has closed the master or a stop is requested. Returns at once if the meter has already
// vanished.
void PtyMeter::vanish() {
    std::unique_lock lock(d->mutex);
    d->vanishRequested = true;
    lock.unlock();
    d->wake();
    lock.lock();
    d->changed.wait(lock, [&] { return d->vanished || d->stopRequested; });
}

bool PtyMeter::vanished() const {
    std::lock_guard lock(d->mutex);
    return d->vanished;
}

}  // namespace lcr::sim
