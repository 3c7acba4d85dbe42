// Serial transport: opening, reading, writing and closing the meter's port.
// Bytes and time limits only: no command texts, no threads, no Qt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lcr {

using PortHandle = int;
inline constexpr PortHandle kInvalidPort = -1;

enum class PortError {
    None,
    NotFound,          // ENOENT, ENODEV, ENXIO
    PermissionDenied,  // EACCES, EPERM: the user is not in the device's group
    Busy,              // EBUSY, EWOULDBLOCK: another program holds the port
    NotATerminal,      // ENOTTY: the path is not a serial device
    Other,
};

struct PortOpenResult {
    PortHandle handle = kInvalidPort;
    PortError error = PortError::None;
    int sysErrno = 0;
    std::string reason;  // the system's text, e.g. "Permission denied"

    bool ok() const { return handle != kInvalidPort; }
};

// Opens `device` raw at `baud` 8N1, no flow control, exclusive, non-blocking.
PortOpenResult OpenCommPort(const std::string& device, int baud);

// Releases the exclusive hold and closes. Safe on kInvalidPort.
void CloseCommPort(PortHandle handle);

// Bytes waiting in the input queue, capped at 256; 0 when the query fails.
int InQueueCount(PortHandle handle);

enum class ReadStatus {
    Line,       // a chunk ended with a line feed
    TimedOut,   // the limit passed first; `partial` holds what came without a line end
    HungUp,     // the device vanished (unplugged adapter, closed pty master)
    Abandoned,  // the caller's wake descriptor became readable first
};

// The longest reply kept, line end included; the meter's own are far shorter.
inline constexpr std::size_t kMaxReplyBytes = 4096;

struct ReadResult {
    std::string text;     // the reply with every CR LF pair removed; empty unless status is Line
    std::string partial;  // bytes received without a line end before the limit (for the log)
    ReadStatus status = ReadStatus::TimedOut;
    std::size_t dropped = 0;  // >0: the reply was too long; all its bytes went unkept
};

// Collects one reply until a received chunk ends with a line feed, the limit
// passes or the device hangs up. Waits in poll(), never spins. A reply longer
// than kMaxReplyBytes is read on to its end (or the limit) but not kept: text
// and partial stay empty and `dropped` counts its bytes. When `wakeFd` (if not
// -1) becomes readable the wait ends at once, Abandoned; it is not read here.
ReadResult ReadReply(PortHandle handle, int seconds, int wakeFd = -1);

enum class WriteStatus { Ok, Failed, HungUp };

// Writes every byte, continuing after partial writes.
WriteStatus WriteAll(PortHandle handle, std::string_view bytes);

// Drops input still waiting from an earlier exchange (a reply that came after
// its limit). Returns false when the device has hung up.
bool DiscardInput(PortHandle handle);

}  // namespace lcr
