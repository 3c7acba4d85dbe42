// What an operator whom a serial device refused is told: join the owning
// group when it may read and write the device, otherwise have access granted.
#include "permission_advice.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <QTemporaryDir>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "connection_texts.h"
#include "shared_state.h"

namespace lcr::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kJoinDialout[] =
    "The user must be a member of the group \"dialout\" that owns the device.\n"
    "Join it with: sudo usermod -aG dialout $USER, then log in again.";
constexpr char kOwnerOnly[] =
    "The device is open only to its owner: a udev rule or the administrator must grant access.";

TEST(PermissionAdvice, JoinTheGroupOnlyWhenTheGroupMayReadAndWrite) {
    gPara.lang = 1;
    const UsbId ch340{"1a86", "7523"};
    struct Case {
        const char* what;
        DeviceAccess access;
        QString expected;
    };
    const Case cases[] = {
        {"crw-rw----, the usual adapter", {S_IFCHR | 0660, "dialout", ch340}, kJoinDialout},
        {"crw-rw----, group not in the database",
         {S_IFCHR | 0660, "", std::nullopt},
         "The user must be a member of the group that owns the device."},
        {"crw------- of a USB adapter: the rule for it",
         {S_IFCHR | 0600, "root", ch340},
         QString(kOwnerOnly) +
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
        EXPECT_EQ(PermissionAdvice(c.access), c.expected);
    }

    gPara.lang = 0;
    EXPECT_EQ(PermissionAdvice({S_IFCHR | 0660, "dialout", std::nullopt}),
              QString("用户必须属于拥有该设备的用户组“dialout”。\n"
                      "加入该组：sudo usermod -aG dialout $USER，然后重新登录。"));
    gPara.lang = 1;
}

// A sysfs tree as the kernel lays out a USB serial adapter.
TEST(UsbIdOf, FindsTheAdapterAboveTheTerminalAndTrustsOnlyHexIds) {
    QTemporaryDir sys;
    const fs::path root = sys.path().toStdString();
    const fs::path usbDevice = root / "devices/pci0000:00/usb1/1-1";
    const fs::path tty = usbDevice / "1-1:1.0/ttyUSB0/tty/ttyUSB0";
    fs::create_directories(tty);
    fs::create_directories(root / "dev/char");
    fs::create_symlink("../../devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0",
                       root / "dev/char/188:0");
    std::ofstream(usbDevice / "idVendor") << "1a86\n";
    std::ofstream(usbDevice / "idProduct") << "7523\n";

    const auto found = UsbIdOf(root.string(), 188, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->vendor, "1a86");
    EXPECT_EQ(found->product, "7523");

    EXPECT_FALSE(UsbIdOf(root.string(), 188, 1)) << "no such device";
    std::ofstream(usbDevice / "idProduct") << "75\"3\n";
    EXPECT_FALSE(UsbIdOf(root.string(), 188, 0)) << "not an id: stays out of the rule";
}

// Opens `device` as the user nobody in a child process, as an operator who is
// not in the device's group would.
PortOpenResult OpenAsNobody(const std::string& device, const passwd& nobody) {
    int report[2];
    if (::pipe(report) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        int answer[2] = {static_cast<int>(PortError::Other), 0};
        if (::setgroups(0, nullptr) == 0 && ::setgid(nobody.pw_gid) == 0 &&
            ::setuid(nobody.pw_uid) == 0) {
            const PortOpenResult opened = OpenCommPort(device, 9600);
            answer[0] = static_cast<int>(opened.error);
            answer[1] = opened.sysErrno;
        }
        const ssize_t written = ::write(report[1], answer, sizeof answer);
        ::_exit(written == sizeof answer ? 0 : 1);
    }
    ::close(report[1]);
    int answer[2] = {static_cast<int>(PortError::Other), 0};
    const bool heard = ::read(report[0], answer, sizeof answer) == sizeof answer;
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    PortOpenResult result;
    if (heard) {
        result.error = static_cast<PortError>(answer[0]);
        result.sysErrno = answer[1];
        result.reason = std::strerror(answer[1]);
    }
    return result;
}

TEST(PermissionAdvice, ARealTerminalRefusingAnotherUserGetsTheRightAdvice) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr) {
        GTEST_SKIP() << "needs root to hand a terminal to one user and open it as another";
    }
    gPara.lang = 1;
    int master = -1;
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    struct stat info {};
    ASSERT_EQ(::stat(name, &info), 0);
    const group* owner = ::getgrgid(info.st_gid);
    ASSERT_NE(owner, nullptr);
    const QString groupName = owner->gr_name;

    struct Case {
        mode_t mode;
        QString advice;
    };
    const Case cases[] = {
        {0660, QString("The user must be a member of the group \"%1\" that owns the device.\n"
                       "Join it with: sudo usermod -aG %1 $USER, then log in again.")
                   .arg(groupName)},
        {0600, kOwnerOnly},  // a terminal has no USB adapter behind it: no rule
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(::chown(name, 0, info.st_gid), 0);
        ASSERT_EQ(::chmod(name, c.mode), 0);
        const PortOpenResult refused = OpenAsNobody(name, *nobody);
        ASSERT_EQ(refused.error, PortError::PermissionDenied) << refused.reason;
        EXPECT_EQ(PortOpenFailureText("pts", name, refused),
                  "Serial port pts could not be opened: " + QString::fromStdString(refused.reason) +
                      ".\n" + c.advice);
    }
    ::close(slave);
    ::close(master);
}

}  // namespace
}  // namespace lcr::testing
