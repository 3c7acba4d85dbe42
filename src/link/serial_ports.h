// Lists the serial ports an operator can choose from.
#pragma once

#include <string>
#include <vector>

namespace lcr {

struct PortEntry {
    std::string name;    // what the list shows: "ttyUSB0", or a link's own name "sim-QM713"
    std::string device;  // what OpenCommPort opens: "/dev/ttyUSB0", or the link's path
};

// Hardware serial devices found under `sysClassTty` (ttyUSB*, ttyACM*, rfcomm*,
// and ttyS* whose UART is known), sorted by name, then every symbolic link in
// `portsDir` that resolves to a character device, sorted by name.
std::vector<PortEntry> ListSerialPorts(const std::string& sysClassTty, const std::string& portsDir);

// ListSerialPorts for this machine: /sys/class/tty and PortsDir(), where the
// simulator publishes its links.
std::vector<PortEntry> ListSerialPorts();

// The number at the end of a port name ("ttyUSB12" -> 12), 0 when there is none.
int PortNumber(const std::string& name);

}  // namespace lcr
