// What an operator whom a serial device refused is told: join the owning
// group when it may read and write the device, otherwise have access granted.
#include "permission_advice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace lcr::testing {
namespace {

namespace fs = std::filesystem;

// Language index passed as the second argument of PermissionAdvice.
constexpr int kChinese = 0;
constexpr int kEnglish = 1;

constexpr char kJoinDialout[] =
    "The user must be a member of the group \"dialout\" that owns the device.\n"
    "Join it with: sudo usermod -aG dialout $USER, then log in again.";
constexpr char kOwnerOnly[] =
    "The device is open only to its owner: a udev rule or the administrator must grant access.";

// Each case gives the mode with S_IFCHR, the owning group's name and the adapter's USB id. The
// group advice needs both read and write bits for the group, so 0640 falls back to the owner-only
// text even though a group is named. An empty group name drops both the name and the usermod
// command. The udev example is appended only when a USB id is known, and its vendor and product
// are copied into the rule.
TEST(PermissionAdvice, JoinTheGroupOnlyWhenTheGroupMayReadAndWrite) {
    const UsbId ch340{"1a86", "7523"};
    struct Case {
        const char* what;
        DeviceAccess access;
        std::string expected;
    };
    const Case cases[] = {
        {"crw-rw----, the usual adapter", {S_IFCHR | 0660, "dialout", ch340}, kJoinDialout},
        {"crw-rw----, group not in the database",
         {S_IFCHR | 0660, "", std::nullopt},
         "The user must be a member of the group that owns the device."},
        {"crw------- of a USB adapter: the rule for it",
         {S_IFCHR | 0600, "root", ch340},
         std::string(kOwnerOnly) +
             "\nFor example this line in /etc/udev/rules.d/60-lcr-meter.rules lets the members "
             "of the group \"dialout\" open it once the meter is plugged in again:\n"
             R"(SUBSYSTEM=="tty", ATTRS{idVendor}=="1a86", ATTRS{idProduct}=="7523", )"
             R"(MODE="0660", GROUP="dialout")"},
        {"crw------- of no known adapter", {S_IFCHR | 0600, "root", std::nullopt}, kOwnerOnly},
        {"crw-r----- : the group may only read",
         {S_IFCHR | 0640, "dialout", std::nullopt},
         kOwnerOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PermissionAdvice(c.access, kEnglish), c.expected);
    }
    // The same 0660 "dialout" case as kJoinDialout, in Chinese; the USB id plays no part in the
    // group advice.
    EXPECT_EQ(PermissionAdvice({S_IFCHR | 0660, "dialout", std::nullopt}, kChinese),
              "用户必须属于拥有该设备的用户组“dialout”。\n"
              "加入该组：sudo usermod -aG dialout $USER，然后重新登录。");
}

// A sysfs tree as the kernel lays out a USB serial adapter.
TEST(UsbIdOf, FindsTheAdapterAboveTheTerminalAndTrustsOnlyHexIds) {
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs the string's own writable buffer.
    std::string pattern = (fs::temp_directory_path() / "lcr-sysfs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    // The destructor removes the tree even when an ASSERT returns from the test early.
    struct Remove {
        fs::path dir;
        ~Remove() { fs::remove_all(dir); }
    } remove{root};
    const fs::path usbDevice = root / "devices/pci0000:00/usb1/1-1";
    const fs::path tty = usbDevice / "1-1:1.0/ttyUSB0/tty/ttyUSB0";
    fs::create_directories(tty);
    fs::create_directories(root / "dev/char");
    // The char-device link is named major:minor and points at the tty's folder; the ids sit four
    // levels above it, in the USB device's folder.
    fs::create_symlink("../../devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0",
                       root / "dev/char/188:0");
    std::ofstream(usbDevice / "idVendor") << "1a86\n";
    std::ofstream(usbDevice / "idProduct") << "7523\n";

    const auto found = UsbIdOf(root.string(), 188, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->vendor, "1a86");
    EXPECT_EQ(found->product, "7523");

    // Minor 1 has no link under dev/char, so there is no id.
    EXPECT_FALSE(UsbIdOf(root.string(), 188, 1)) << "no such device";
    // A quote is not a hex digit. The id would be written into the udev rule text, so the whole id
    // is refused.
    std::ofstream(usbDevice / "idProduct") << "75\"3\n";
    EXPECT_FALSE(UsbIdOf(root.string(), 188, 0)) << "not an id: stays out of the rule";
}

}  // namespace
}  // namespace lcr::testing
