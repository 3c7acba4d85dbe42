#include "serial_ports.h"

#include "app_paths.h"

#include <algorithm>
#include <array>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace lcr {

namespace fs = std::filesystem;

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Compares digit runs by value, so ttyUSB2 comes before ttyUSB10.
bool NaturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::size_t runA = a.find_first_not_of("0123456789", i);
            const std::size_t runB = b.find_first_not_of("0123456789", j);
            // substr clamps a run that reaches the end (npos - i).
            std::string_view numA = a.substr(i, runA - i);
            std::string_view numB = b.substr(j, runB - j);
            i += numA.size();
            j += numB.size();
            numA.remove_prefix(std::min(numA.find_first_not_of('0'), numA.size()));
            numB.remove_prefix(std::min(numB.find_first_not_of('0'), numB.size()));
            if (numA.size() != numB.size()) {
                return numA.size() < numB.size();
            }
            if (numA != numB) {
                return numA < numB;
            }
            continue;
        }
        if (a[i] != b[j]) {
            return a[i] < b[j];
        }
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j)) {
        return (a.size() - i) < (b.size() - j);
    }
    return a < b;  // equal by value ("ttyS01" and "ttyS1"): keep a total order
}

void SortByName(std::vector<PortEntry>& ports) {
    std::sort(ports.begin(), ports.end(),
              [](const PortEntry& a, const PortEntry& b) { return NaturalLess(a.name, b.name); });
}

// Names of the entries of `dir`; none when it is missing or unreadable.
std::vector<std::string> EntryNames(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    return names;
}

// The kernel keeps a ttyS node for every possible legacy UART; only those
// whose type is known have a chip behind them.
bool HasKnownUart(const fs::path& ttyDir) {
    std::ifstream typeFile(ttyDir / "type");
    int type = 0;
    return (typeFile >> type) && type != 0;
}

bool IsHardwarePort(const fs::path& sysClassTty, const std::string& name) {
    const fs::path ttyDir = sysClassTty / name;
    std::error_code ec;
    if (!fs::exists(ttyDir / "device", ec)) {
        return false;
    }
    static constexpr std::array<std::string_view, 3> kAlwaysListed = {"ttyUSB", "ttyACM", "rfcomm"};
    for (std::string_view prefix : kAlwaysListed) {
        if (name.starts_with(prefix)) {
            return true;
        }
    }
    return name.starts_with("ttyS") && HasKnownUart(ttyDir);
}

std::vector<PortEntry> HardwarePorts(const fs::path& sysClassTty) {
    std::vector<PortEntry> ports;
    for (const std::string& name : EntryNames(sysClassTty)) {
        if (IsHardwarePort(sysClassTty, name)) {
            ports.push_back({name, "/dev/" + name});
        }
    }
    SortByName(ports);
    return ports;
}

// Links such as the simulator's "sim-QM713" -> /dev/pts/3; links whose
// target is gone or is not a terminal device are left out.
std::vector<PortEntry> LinkedPorts(const fs::path& portsDir) {
    std::vector<PortEntry> ports;
    for (const std::string& name : EntryNames(portsDir)) {
        const fs::path link = portsDir / name;
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(link, ec))) {
            continue;
        }
        if (fs::is_character_file(fs::status(link, ec))) {
            ports.push_back({name, link.string()});
        }
    }
    SortByName(ports);
    return ports;
}

}  // namespace

std::vector<PortEntry> ListSerialPorts(const std::string& sysClassTty,
                                       const std::string& portsDir) {
    std::vector<PortEntry> ports = HardwarePorts(sysClassTty);
    std::vector<PortEntry> linked = LinkedPorts(portsDir);
    ports.insert(ports.end(), linked.begin(), linked.end());
    return ports;
}

std::vector<PortEntry> ListSerialPorts() {
    return ListSerialPorts("/sys/class/tty", PortsDir());
}

int PortNumber(const std::string& name) {
    std::size_t start = name.size();
    while (start > 0 && IsDigit(name[start - 1])) {
        --start;
    }
    int number = 0;
    for (std::size_t i = start; i < name.size(); ++i) {
        const int digit = name[i] - '0';
        if (number > (INT_MAX - digit) / 10) {
            return INT_MAX;
        }
        number = number * 10 + digit;
    }
    return number;
}

}  // namespace lcr
