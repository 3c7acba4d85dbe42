/*
 * Checks ListSerialPorts and PortNumber against a fake sysfs tty tree and a ports folder, both
 * built in a fresh temporary directory for each test. The fixture opens a real pseudo-terminal so
 * that links in the ports folder can point at a live terminal device, and TearDown closes both pty
 * ends and deletes the tree. The expected lists show the ordering that is checked: hardware
 * entries from sysfs come first and links from the ports folder follow. Each group is in natural
 * order, so ttyUSB2 precedes ttyUSB10 and sim-2 precedes sim-10.
 */
#include "serial_ports.h"
#include "program_dir.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lcr {

// Only name and device are compared, which lets EXPECT_EQ compare whole vectors of entries.
bool operator==(const PortEntry& a, const PortEntry& b) {
    return a.name == b.name && a.device == b.device;
}

// Gives gtest a readable "name -> device" form when a vector comparison fails.
void PrintTo(const PortEntry& p, std::ostream* os) {
    *os << p.name << " -> " << p.device;
}

namespace {

namespace fs = std::filesystem;

// A fake /sys/class/tty and a ports folder in a temporary directory, with a
// real pseudo-terminal for the links to point at.
class PortListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the buffer must be writable and end in
        // exactly those six characters; the created name becomes root_.
        std::string pattern = (fs::temp_directory_path() / "lcr-ports-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        sys_ = root_ / "sys-class-tty";
        ports_ = root_ / "ports";
        fs::create_directories(sys_);
        fs::create_directories(ports_);

        char name[PATH_MAX] = {};
        // openpty writes the slave's path into name; both descriptors stay open for the whole test
        // so the links point at a live terminal.
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        ptyPath_ = name;
    }

    void TearDown() override {
        // The descriptors stay -1 if SetUp stopped before openpty, so only ends that were opened
        // are closed.
        if (master_ >= 0) {
            close(master_);
        }
        if (slave_ >= 0) {
            close(slave_);
        }
        std::error_code ec;
        // Cleanup uses the error_code overload so a failed removal never throws out of TearDown.
        fs::remove_all(root_, ec);
    }

    // A "device" subfolder marks a tty with hardware behind it, and the optional "type" file holds
    // the UART type as text.
    void AddTty(const std::string& name, bool withDevice, const char* uartType = nullptr) {
        fs::create_directories(sys_ / name);
        if (withDevice) {
            fs::create_directories(sys_ / name / "device");
        }
        if (uartType != nullptr) {
            std::ofstream(sys_ / name / "type") << uartType << "\n";
        }
    }

    // For a linked port the expected device is the link's own path in the ports folder, not the
    // pty it resolves to.
    std::string PortLink(const std::string& name) const { return (ports_ / name).string(); }

    fs::path root_, sys_, ports_;
    int master_ = -1;
    int slave_ = -1;
    std::string ptyPath_;
};

TEST_F(PortListTest, ListsHardwareThenLinksToTerminals) {
    AddTty("ttyS0", true, "4");
    AddTty("ttyS1", true, "0");  // a UART slot with no chip
    AddTty("ttyS2", true);       // no type to tell
    AddTty("ttyUSB10", true);
    AddTty("ttyUSB2", true);
    AddTty("ttyUSB0", true);
    AddTty("ttyACM0", true);
    AddTty("rfcomm0", true);
    AddTty("ttyUSB5", false);  // no device behind it
    AddTty("tty0", false);
    AddTty("console", true);

    // All three links resolve to the same pty; they differ only in name and trailing number.
    fs::create_symlink(ptyPath_, ports_ / "sim-QM713");
    fs::create_symlink(ptyPath_, ports_ / "sim-10");
    fs::create_symlink(ptyPath_, ports_ / "sim-2");
    std::ofstream(root_ / "regular.txt") << "not a terminal\n";
    fs::create_symlink(root_ / "regular.txt", ports_ / "a-regular-file");
    fs::create_symlink(root_ / "gone", ports_ / "b-dangling");
    fs::create_symlink(root_, ports_ / "c-directory");
    std::ofstream(ports_ / "d-plain") << "plain\n";

    // Left out of the list: ttyS1 with type 0, ttyS2 with no type file, ttyUSB5 and tty0 with no
    // device folder, console, and every ports entry that is not a link to a terminal (the regular
    // file, the dangling link, the directory and the plain file).
    const std::vector<PortEntry> expected = {
        {"rfcomm0", "/dev/rfcomm0"},
        {"ttyACM0", "/dev/ttyACM0"},
        {"ttyS0", "/dev/ttyS0"},
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"ttyUSB2", "/dev/ttyUSB2"},
        {"ttyUSB10", "/dev/ttyUSB10"},
        {"sim-2", PortLink("sim-2")},
        {"sim-10", PortLink("sim-10")},
        {"sim-QM713", PortLink("sim-QM713")},
    };
    EXPECT_EQ(ListSerialPorts(sys_.string(), ports_.string()), expected);
}

TEST_F(PortListTest, MissingFoldersGiveNothing) {
    // With both folders absent the result is simply empty rather than an error.
    EXPECT_TRUE(
        ListSerialPorts((root_ / "no-sys").string(), (root_ / "no-ports").string()).empty());

    // A missing sysfs still leaves the linked ports.
    fs::create_symlink(ptyPath_, ports_ / "sim-QM710");
    const std::vector<PortEntry> expected = {{"sim-QM710", PortLink("sim-QM710")}};
    EXPECT_EQ(ListSerialPorts((root_ / "no-sys").string(), ports_.string()), expected);
}

TEST_F(PortListTest, ThisMachinesListHasThePortsFolderBesideTheProgram) {
    fs::create_symlink(ptyPath_, ports_ / "sim-QM713");
    // SetProgramDir points the no-argument ListSerialPorts at root_, so its "ports" subfolder is
    // found; it is set back to empty straight after the call.
    SetProgramDir(root_.string());
    const std::vector<PortEntry> ports = ListSerialPorts();
    SetProgramDir("");

    // The machine's real sysfs may add hardware entries first, so only the last entry, the link,
    // is checked.
    ASSERT_FALSE(ports.empty());
    EXPECT_EQ(ports.back(), (PortEntry{"sim-QM713", PortLink("sim-QM713")}));
}

TEST(PortNumber, TakesTrailingDigits) {
    struct Case {
        std::string name;
        int expected;
    };
    // Only a trailing run of digits counts: "12ab" and "ports" give 0, leading zeros drop out
    // ("COM007" is 7), and a run past INT_MAX clamps to INT_MAX rather than overflowing.
    const std::vector<Case> cases = {
        {"ttyUSB12", 12},
        {"ttyS0", 0},
        {"sim-QM713", 713},
        {"COM007", 7},
        {"ports", 0},
        {"", 0},
        {"12ab", 0},
        {"x2147483647", INT_MAX},
        {"x99999999999999999999", INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PortNumber(c.name), c.expected);
    }
}

}  // namespace
}  // namespace lcr
