// The window of an installed copy: its files in the XDG folders, a notice when
// none can be written, and its icon.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app_paths.h"
#include "logs.h"
#include "main_window.h"
#include "program_dir.h"
#include "program_icon.h"
#include "scoped_variable.h"
#include "shared_state.h"
#include "unwritable_folders.h"

namespace lcr::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A copy in a folder it may not write (root may write anywhere: the check is
// replaced), and the session's XDG folders in a scratch folder.
class InstalledWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSharedState();
        ASSERT_TRUE(scratch.isValid());
        SetProgramDir((root / "bin").string());
        SetWritableCheck([](const std::string&) { return false; });
        SetLogDir({});
    }
    void TearDown() override {
        SetProgramDir({});
        SetWritableCheck(nullptr);
    }

    QTemporaryDir scratch;
    const fs::path root = scratch.path().toStdString();
    ScopedVariable config{"XDG_CONFIG_HOME", (root / "config").string()};
    ScopedVariable state{"XDG_STATE_HOME", (root / "state").string()};
    ScopedVariable runtime{"XDG_RUNTIME_DIR", (root / "run").string()};
};

TEST_F(InstalledWindow, ListsTheRuntimePortsAndKeepsItsFilesInTheXdgFolders) {
    ASSERT_TRUE(PrepareSettingsAndLogFolders().empty());
    int master = -1;
    int slave = -1;
    char device[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, device, nullptr, nullptr), 0);
    const fs::path ports = root / "run/lcrdesk/ports";
    fs::create_directories(ports);
    fs::create_symlink(device, ports / "sim-QM713");

    TFrmMain window;
    window.show();
    auto* c1 = window.findChild<QComboBox*>(QStringLiteral("c1"));
    ASSERT_NE(c1, nullptr);
    c1->showPopup();
    const int index = c1->findText(QStringLiteral("sim-QM713"));
    ASSERT_GE(index, 0) << "the simulator's link is listed";
    c1->view()->setCurrentIndex(c1->model()->index(index, 0));
    QTest::keyClick(c1->view(), Qt::Key_Return);

    EXPECT_EQ(ReadFile(root / "config/lcrdesk/Set.ini"),
              "[Param Info]\r\ncomid=713\r\nlang=1\r\ndefa=0\r\nport=sim-QM713\r\n");
    WriteLog("a line");
    EXPECT_EQ(
        std::distance(fs::directory_iterator(root / "state/lcrdesk/log"), fs::directory_iterator()),
        1);
    EXPECT_FALSE(fs::exists(root / "bin")) << "nothing beside the program";
    ::close(slave);
    ::close(master);
}

TEST_F(InstalledWindow, SaysOnceOnStandardErrorAndInTheStatusFieldWhenNothingCanBeKept) {
    // Nothing can be made under /proc, not even by root.
    const ScopedVariable noConfig("XDG_CONFIG_HOME", "/proc/lcr-none/config");
    const ScopedVariable noState("XDG_STATE_HOME", "/proc/lcr-none/state");
    const std::vector<std::string> unwritable = PrepareSettingsAndLogFolders();
    TFrmMain window;

    ::testing::internal::CaptureStderr();
    ReportUnwritableFolders(unwritable, window);
    EXPECT_EQ(
        ::testing::internal::GetCapturedStderr(),
        "lcrdesk: cannot write /proc/lcr-none/config/lcrdesk, /proc/lcr-none/state/lcrdesk/log:"
        " what goes there (Set.ini, log/) is not kept\n");
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("bb1"))->text(), "No writable folder");

    TFrmMain quiet;
    ::testing::internal::CaptureStderr();
    ReportUnwritableFolders({}, quiet);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(quiet.findChild<QLabel*>(QStringLiteral("bb1"))->text(), "");
}

TEST(ProgramIcon, IsDrawnFromTheSvgAtEveryUsualSize) {
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 32, 48, 256}) {
        SCOPED_TRACE(size);
        const QImage image = icon.pixmap(size, size).toImage();
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "a transparent corner";
        EXPECT_EQ(image.pixelColor(size / 2, size * 3 / 4).alpha(), 255) << "the meter's body";
    }
}

}  // namespace
}  // namespace lcr::testing
