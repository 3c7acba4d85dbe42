// What the window tells an operator whom a real terminal refused for lack of
// permission (the advice itself: tests/link/permission_advice_test.cpp).
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <cstring>

#include "connection_texts.h"
#include "shared_state.h"

namespace lcr::testing {
namespace {

// Expected advice for a device open only to its owner, which the 0600 case compares against.
constexpr char kOwnerOnly[] =
    "The device is open only to its owner: a udev rule or the administrator must grant access.";

// Opens `device` as the user nobody in a child process, as an operator who is
// not in the device's group would.
PortOpenResult OpenAsNobody(const std::string& device, const passwd& nobody) {
    // The pipe carries exactly two ints from child to parent: the PortError value and the errno of
    // the open.
    int report[2];
    if (::pipe(report) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        // Starts as Other with errno 0, so a child that cannot drop its groups, gid or uid reports
        // Other and the test's PermissionDenied assertion fails.
        int answer[2] = {static_cast<int>(PortError::Other), 0};
        // setgroups and setgid must come before setuid, since once the process is nobody it may no
        // longer change them; clearing the groups leaves nobody's own gid as its only group.
        if (::setgroups(0, nullptr) == 0 && ::setgid(nobody.pw_gid) == 0 &&
            ::setuid(nobody.pw_uid) == 0) {
            const PortOpenResult opened = OpenCommPort(device, 9600);
            answer[0] = static_cast<int>(opened.error);
            answer[1] = opened.sysErrno;
        }
        // The exit status only tells whether both ints were written; the parent goes by the size
        // it reads.
        const ssize_t written = ::write(report[1], answer, sizeof answer);
        ::_exit(written == sizeof answer ? 0 : 1);
    }
    ::close(report[1]);
    int answer[2] = {static_cast<int>(PortError::Other), 0};
    // A short or empty read, as when the child dies before writing, leaves heard false and the
    // default result.
    const bool heard = ::read(report[0], answer, sizeof answer) == sizeof answer;
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    PortOpenResult result;
    if (heard) {
        result.error = static_cast<PortError>(answer[0]);
        result.sysErrno = answer[1];
        // Only numbers cross the pipe, so the parent builds the reason text from the errno.
        result.reason = std::strerror(answer[1]);
    }
    return result;
}

TEST(PermissionAdvice, ARealTerminalRefusingAnotherUserGetsTheRightAdvice) {
    const passwd* nobody = ::getpwnam("nobody");
    // Root is needed to chown and chmod the terminal and to take on another user's ids.
    if (::geteuid() != 0 || nobody == nullptr) {
        GTEST_SKIP() << "needs root to hand a terminal to one user and open it as another";
    }
    // lang 1 selects the English texts the cases are written in.
    gPara.lang = 1;
    int master = -1;
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    struct stat info {};
    ASSERT_EQ(::stat(name, &info), 0);
    // The group that owns the terminal is the one the 0660 advice must name.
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
        // Each case hands the terminal to root and its group again before setting the mode, so
        // nobody is neither owner nor group member.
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
