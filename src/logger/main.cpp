// lcrdesk-log: logs a meter's readings to CSV or JSON lines without a window,
// through the same link layer as lcrdesk.
#include <unistd.h>

#include <string>
#include <vector>

#include "app_paths.h"
#include "console.h"
#include "lcr_version.h"
#include "options.h"
#include "port_path.h"
#include "row_output.h"
#include "serial_ports.h"
#include "session.h"
#include "stop_signal.h"

namespace {

using namespace lcr::logger;

// File descriptor of standard output, where the port list, help and version go; messages go to
// standard error through Console.
constexpr int kStdout = 1;

// Each name is made printable, so a device name with control bytes cannot spill onto other lines
// or act on the terminal.
int ListPorts() {
    for (const lcr::PortEntry& port : lcr::ListSerialPorts()) {
        WriteText(kStdout, PrintableText(port.name) + "\n");
    }
    return kExitOk;
}

int Log(const LogOptions& options) {
    StopSignal stop;
    RouteStopSignals(stop);
    // Progress is drawn only when standard error is a terminal, as its in-place redraw uses a
    // carriage return and an escape sequence.
    Console console(options.quiet, ::isatty(2) == 1);
    // An installed copy keeps its daily logs in the XDG state folder.
    if (const auto unwritable = lcr::PrepareSettingsAndLogFolders(); !unwritable.empty()) {
        // An unwritable folder is only noted; logging goes on.
        console.note(lcr::UnwritableFoldersNotice(unwritable));
    }
    std::string error;
    const auto output = RowOutput::open(options.output, options.append, options.format, error);
    // An output that cannot be opened ends the run with the usage status before any port is
    // opened.
    if (!output) {
        console.error(error);
        return kExitUsage;
    }
    LoggingSession session(options, ResolvePort(options.port, lcr::PortsDir()), *output, console,
                           stop);
    const int status = session.run();
    output->removeIfUnused();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0], the program name, is left out.
    const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
        case Action::Help:
            WriteText(kStdout, std::string(kUsage) + "\n" + lcr::kFilesHelp);
            return kExitOk;
        case Action::Version:
            WriteText(kStdout, std::string("lcrdesk-log ") + lcr::kVersion + "\n");
            return kExitOk;
        case Action::Refuse:
            // A temporary, non-quiet Console still prefixes the message with the program name.
            Console(false, false)
                .error(line.error + "\nTry 'lcrdesk-log --help' for more information.");
            return kExitUsage;
        case Action::ListPorts:
            return ListPorts();
        case Action::Log:
            break;
    }
    return Log(line.options);
}
