/*
 * Helpers for the meter exchange: framing a command with one line feed, spotting error replies,
 * waiting on gPortIdle, sending through the worker, and splitting an identification reply at
 * commas.
 */
#include "protocol.h"

#include "polling_worker.h"
#include "text_utils.h"

namespace lcr {

namespace {
constexpr std::size_t kIdnModelField = 1;
constexpr std::size_t kIdnVersionField = 2;
constexpr std::size_t kIdnSerialField = 4;
}  // namespace

bool IsErrorReply(std::string_view reply) {
    return reply.find(reply::kCmdErr) != std::string_view::npos ||
           reply.find(reply::kExecErr) != std::string_view::npos;
}

std::string CommandFrame(std::string_view command) {
    std::string frame(command);
    frame.push_back('\n');
    return frame;
}

bool WaitForPortIdle(const std::function<bool()>& whileWaiting) {
    // Any pause between checks comes from the callback alone.
    while (!gPortIdle) {
        if (!whileWaiting()) {
            return false;
        }
    }
    return true;
}

std::string Exchange(TsmThread& port, std::string_view command) {
    return port.send(CommandFrame(command));
}

Identification ParseIdentification(std::string_view reply) {
    const std::vector<std::string> fields = SplitText(reply, ",");
    Identification id;
    if (fields.size() > kIdnModelField) {
        id.model = TrimText(fields[kIdnModelField]);
    }
    // Version and serial come only once the serial's field exists: four fields give a model and
    // nothing more.
    if (fields.size() > kIdnSerialField) {
        id.version = TrimText(fields[kIdnVersionField]);
        id.serial = TrimText(fields[kIdnSerialField]);
    }
    return id;
}

}  // namespace lcr
