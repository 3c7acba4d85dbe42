// The reply reader on a real pseudo-terminal. The input, up to its last line
// end, is written to the master in small pieces; replies are read from the
// port between pieces that end a line. Property: no byte is lost or invented,
// the replies together are the bytes written with every CR LF pair removed.
#include <fuzzer/FuzzedDataProvider.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "serial_port.h"

namespace {

using lcr::fuzz::Check;

// Below the reader's reply limit, so that no input can make an over-long reply.
constexpr std::size_t kMaxInput = 3000;
constexpr int kReplySeconds = 1;

struct Pty {
    int master = -1;
    int slave = -1;  // kept open, so that the master never sees a hang-up
    lcr::PortHandle port = lcr::kInvalidPort;
};

// One terminal for the whole run: opening one costs more than most inputs.
const Pty& SharedPty() {
    static const Pty pty = [] {
        Pty p;
        char name[PATH_MAX] = {};
        Check(::openpty(&p.master, &p.slave, name, nullptr, nullptr) == 0, "openpty");
        p.port = lcr::OpenCommPort(name, 9600).handle;
        Check(p.port != lcr::kInvalidPort, "the port opens");
        return p;
    }();
    return pty;
}

void WriteToMaster(int master, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        Check(n > 0, "the master takes the bytes");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string WithoutCrLfPairs(std::string_view bytes) {
    std::string out;
    for (std::size_t at = bytes.find("\r\n"); at != std::string_view::npos;
         at = bytes.find("\r\n")) {
        out.append(bytes.substr(0, at));
        bytes.remove_prefix(at + 2);
    }
    out.append(bytes);
    return out;
}

// Reads replies until they hold everything written so far.
void ReadUpTo(lcr::PortHandle port, std::string& replies, std::size_t expectedSize) {
    while (replies.size() < expectedSize) {
        const lcr::ReadResult reply = lcr::ReadReply(port, kReplySeconds);
        Check(reply.status == lcr::ReadStatus::Line, "every written line is read as a reply");
        replies += reply.text;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Pty& pty = SharedPty();
    FuzzedDataProvider input(data, size);
    const auto pieceSize = input.ConsumeIntegralInRange<std::size_t>(1, 64);
    const auto linesPerRead = input.ConsumeIntegralInRange<int>(1, 4);
    std::string bytes = input.ConsumeBytesAsString(kMaxInput);
    // Bytes after the last line end would only make the reader wait for its limit.
    bytes.resize(bytes.rfind('\n') + 1);

    std::string replies;
    int linesWritten = 0;
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A piece ends at a line end or after pieceSize bytes, whichever comes first.
        const std::size_t lineEnd = bytes.find('\n', written) + 1;
        const std::size_t end = std::min(lineEnd, written + pieceSize);
        WriteToMaster(pty.master, std::string_view(bytes).substr(written, end - written));
        written = end;
        if (end == lineEnd && ++linesWritten % linesPerRead == 0) {
            ReadUpTo(pty.port, replies, WithoutCrLfPairs(bytes.substr(0, written)).size());
        }
    }
    const std::string expected = WithoutCrLfPairs(bytes);
    ReadUpTo(pty.port, replies, expected.size());
    Check(replies == expected, "the replies are the bytes written, less CR LF pairs");
    return 0;
}
