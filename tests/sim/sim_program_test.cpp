// The lcrdesk-sim program: its link in the ports folder, its answers through
// that link, and a clean end.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>

#include "app_paths.h"
#include "child_process.h"
#include "meter_sim.h"
#include "program_dir.h"
#include "pty_client.h"
#include "scoped_variable.h"
#include "serial_ports.h"

namespace lcr::sim::testing {
namespace {

namespace fs = std::filesystem;
using lcr::testing::ReadFile;
using lcr::testing::WaitUntil;

// One run of lcrdesk-sim: the built program unless another copy is named.
class SimProcess : public lcr::testing::ChildProcess {
  public:
    // The "child" label and the launch settings go to ChildProcess unchanged. By default the
    // program path comes from the build's LCR_BIN_DIR.
    SimProcess(const fs::path& dir, std::vector<std::string> args,
               const std::string& program = std::string(LCR_BIN_DIR) + "/lcrdesk-sim",
               lcr::testing::Launch launch = {})
        : ChildProcess(dir, program, std::move(args), "child", std::move(launch)) {}
};

bool IsLink(const fs::path& path) {
    // symlink_status does not follow the link, so a link whose target is gone still counts as a
    // link.
    return fs::is_symlink(fs::symlink_status(path));
}

std::string LinkTarget(const fs::path& path) {
    // With the error_code overload, a missing link gives an empty string instead of throwing, so
    // callers can compare it freely.
    std::error_code error;
    return fs::read_symlink(path, error).string();
}

class SimProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep each test's folder apart from parallel runs and
        // from the other tests. remove_all clears anything left by an earlier run.
        dir = fs::temp_directory_path() /
              ("lcrdesk-sim-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        ports = dir / "ports";  // not there yet: the program makes it
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    fs::path ports;
};

TEST_F(SimProgram, PublishesItsPortAnswersAndCleansUpOnSigterm) {
    SimProcess sim(dir, {"--ports-dir", ports.string(), "--component", "C:100n,esr=0.5", "--trace",
                         (dir / "trace.txt").string()});
    ASSERT_TRUE(sim.started());
    // The link is named "sim-" plus the model, and QM713 is the model reported when none is given.
    const fs::path link = ports / "sim-QM713";
    ASSERT_TRUE(WaitUntil([&] { return IsLink(link); })) << sim.err();
    {
        PtyClient client(link.string());
        ASSERT_TRUE(client.isOpen());
        EXPECT_EQ(client.ask("*IDN?"), "LCR-SIM,QM713,1.02,HW1.0,SIM00001\r\n");
        // The "C:100n,esr=0.5" component makes readings start with "Cs,".
        EXPECT_TRUE(client.ask("FETCH:INT?").starts_with("Cs,")) << "a 100 nF capacitor";
    }
    // The link target is read after the client has closed. The program must point the link at a
    // real pseudo-terminal.
    const std::string pty = LinkTarget(link);
    EXPECT_TRUE(pty.starts_with("/dev/pts/")) << pty;

    // After SIGTERM the program must exit with 0, remove its link, and have printed the model, the
    // terminal and the link path.
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.exitCode(), 0) << sim.err();
    EXPECT_FALSE(IsLink(link));
    const std::string out = sim.out();
    EXPECT_NE(out.find("QM713"), std::string::npos) << out;
    EXPECT_NE(out.find(pty), std::string::npos) << out;
    EXPECT_NE(out.find(link.string()), std::string::npos) << out;
    // Only the two commands the client sent appear in the trace, each with its line feed.
    EXPECT_EQ(ReadFile(dir / "trace.txt"), "*IDN?\nFETCH:INT?\n");
}

TEST_F(SimProgram, VanishesLikeAnUnpluggedCable) {
    SimProcess sim(
        dir, {"--ports-dir", ports.string(), "--model", "HALDEN 6182", "--vanish-after-s", "1.5"});
    // The space in the model becomes a dash in the link name, while the identity reply keeps the
    // space.
    const fs::path link = ports / "sim-HALDEN-6182";
    ASSERT_TRUE(WaitUntil([&] { return IsLink(link); })) << sim.err();
    PtyClient client(link.string());
    ASSERT_TRUE(client.isOpen());
    EXPECT_EQ(client.ask("*IDN?"), "LCR-SIM,HALDEN 6182,1.02,HW1.0,SIM00001\r\n");
    // The program hangs up after 1.5 s on its own, so the wait allows for it without any signal
    // from the test.
    EXPECT_TRUE(client.sawHangUp(10s));
    EXPECT_EQ(sim.exitCode(), 0) << sim.err();
    EXPECT_FALSE(IsLink(link));
}

TEST_F(SimProgram, KeepsALinkInUseAndReplacesAStaleOne) {
    fs::create_directories(ports);
    // The PtyPair lives to the end of the test, so "busy" keeps pointing at a terminal that
    // exists.
    PtyPair other;  // another simulator's terminal, still alive
    fs::create_symlink(other.slavePath(), ports / "busy");
    fs::create_symlink("/dev/pts/999999", ports / "stale");

    SimProcess refused(dir, {"--ports-dir", ports.string(), "--name", "busy"});
    // A live link under the asked name makes the program stop with status 1 and name the link on
    // stderr. The link is left untouched.
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_NE(refused.err().find("busy"), std::string::npos) << refused.err();
    EXPECT_EQ(LinkTarget(ports / "busy"), other.slavePath());

    SimProcess sim(dir, {"--ports-dir", ports.string(), "--name", "stale"});
    ASSERT_TRUE(WaitUntil([&] {
        // fs::exists follows the link, so the wait ends only once "stale" has been re-pointed at a
        // terminal that exists.
        return LinkTarget(ports / "stale").starts_with("/dev/pts/") && fs::exists(ports / "stale");
    }));
    // SIGINT ends the program like SIGTERM: status 0 and the link removed.
    sim.signal(SIGINT);
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(IsLink(ports / "stale"));
}

TEST_F(SimProgram, TrayShowsEachPartInTurnWithOpenLeadsBetween) {
    // Two parts, shown 0.3 s each, with the leads open between parts.
    SimProcess sim(
        dir, {"--ports-dir", ports.string(), "--tray", "C:100n;R:1k", "--part-seconds", "0.3"});
    ASSERT_TRUE(sim.started());
    const fs::path link = ports / "sim-QM713";
    ASSERT_TRUE(WaitUntil([&] { return IsLink(link); })) << sim.err();
    PtyClient client(link.string());
    ASSERT_TRUE(client.isOpen());
    // Names in the order they come, each run of equal names once.
    std::vector<std::string> names;
    // Each call takes one reading and keeps only its name, the text before the first comma, or the
    // whole reply when there is none.
    const auto seenWholeTray = [&] {
        const std::string reply = client.ask("FETCH:INT?");
        const std::string name = reply.substr(0, reply.find(','));
        if (names.empty() || names.back() != name) {
            names.push_back(name);
        }
        // Finding this run of names in order proves both parts were shown with open leads between
        // them, and that the tray wrapped back to its first part.
        const std::vector<std::string> tray = {"Cs", "OL", "R", "OL", "Cs"};
        return std::search(names.begin(), names.end(), tray.begin(), tray.end()) != names.end();
    };
    EXPECT_TRUE(WaitUntil(seenWholeTray)) << ::testing::PrintToString(names);
}

TEST_F(SimProgram, RefusesWrongOptionsAndDocumentsEveryOne) {
    // Each entry is refused on its own. This includes "--part-seconds" without "--tray", and a
    // zero part time with one.
    const std::vector<std::vector<std::string>> wrong = {
        {"--component", "X:1k"},
        {"--component", "R:1k,esr=1"},
        {"--component", "C:-1n"},
        {"--tray", "C:100n;;C:110n"},
        {"--tray", "C:100n;X:1"},
        {"--part-seconds", "2"},
        {"--tray", "C:100n", "--part-seconds", "0"},
        {"--chunk", "abc"},
        {"--vanish-after-s", "0"},
        {"--name", "a/b"},
        {"--bogus"},
        {"stray"},
    };
    for (const auto& args : wrong) {
        SimProcess sim(dir, args);
        // Wrong options end with status 2 and a message prefixed by the program name, told apart
        // from the status 1 for a busy link.
        EXPECT_EQ(sim.exitCode(), 2) << args.front();
        EXPECT_NE(sim.err().find("lcrdesk-sim: "), std::string::npos) << args.front();
    }
    SimProcess help(dir, {"--help"});
    EXPECT_EQ(help.exitCode(), 0);
    const std::string text = help.out();
    // The help text must mention every option, the two listed commands, and its exit-status and
    // files sections.
    for (const std::string option : {"--model",
                                     "--component",
                                     "--lf",
                                     "--delay-ms",
                                     "--chunk",
                                     "--chunk-gap-ms",
                                     "--silent",
                                     "--cmd-err-every",
                                     "--vanish-after-s",
                                     "--pace",
                                     "--trace",
                                     "--ports-dir",
                                     "--name",
                                     "--seed",
                                     "--tray",
                                     "--part-seconds",
                                     "--version",
                                     "SYSTem:APOFf",
                                     "DISPlay:BRIGhtness",
                                     "Exit status:",
                                     "\nFiles:\n",
                                     "$XDG_RUNTIME_DIR/lcrdesk/"}) {
        EXPECT_NE(text.find(option), std::string::npos) << option;
    }
    SimProcess version(dir, {"--version"});
    EXPECT_EQ(version.exitCode(), 0);
    // LCR_EXPECTED_VERSION is a string literal joined to the others at compile time.
    EXPECT_EQ(version.out(), "lcrdesk-sim " LCR_EXPECTED_VERSION "\n");
}

// A copy in a folder its user may not write (as in /usr/bin) publishes its
// port in the XDG folders, exactly where the port list of lcrdesk looks.
TEST_F(SimProgram, AnInstalledCopyPublishesWhereThePortListLooks) {
    // Root may write everywhere: the copy runs as nobody instead.
    const bool root = ::geteuid() == 0;
    const passwd* nobody = ::getpwnam("nobody");
    // When not run as root, the test runs the copy as the current user, and the read-only bin
    // folder alone stops it writing beside itself.
    if (root && (nobody == nullptr || !fs::exists("/usr/bin/setpriv"))) {
        GTEST_SKIP() << "needs the user nobody and setpriv to run the copy unprivileged";
    }
    const fs::path bin = dir / "bin";
    const fs::path home = dir / "home";
    const fs::path run = dir / "run";
    for (const fs::path& folder : {bin, home, run}) {
        fs::create_directories(folder);
        if (root) {
            ASSERT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
    }
    // Others must be able to enter the test folder for nobody to reach the copy, while the runtime
    // folder stays private to its owner.
    fs::permissions(dir, fs::perms(0755));
    fs::permissions(run, fs::perms(0700));
    fs::copy_file(std::string(LCR_BIN_DIR) + "/lcrdesk-sim", bin / "lcrdesk-sim");
    // Making bin read-only is what makes the copy count as installed. It is made writable again at
    // the end so TearDown can delete it.
    fs::permissions(bin, fs::perms(0555));
    // Restore also runs when an ASSERT returns early, so the folder's permissions and this
    // process's port-list settings are always put back.
    struct Restore {
        fs::path bin;
        ~Restore() {
            fs::permissions(bin, fs::perms(0755));
            SetProgramDir({});
            SetWritableCheck(nullptr);
        }
    } restore{bin};

    lcr::testing::Launch launch;
    if (root) {
        launch.launcher = {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                           "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
    }
    // This process lists ports as an installed lcrdesk would.
    SetProgramDir(bin.string());
    if (root) {
        // Root can write to bin despite its mode, so this process is told that no folder is
        // writable, matching what the copy run as nobody sees.
        SetWritableCheck([](const std::string&) { return false; });
    }
    const lcr::testing::ScopedVariable homeVariable("HOME", home.string());
    // XDG_STATE_HOME is unset so that the state folder falls back under HOME, where the second
    // case expects the link.
    const lcr::testing::ScopedVariable state("XDG_STATE_HOME", std::nullopt);

    struct Case {
        const char* what;
        std::optional<std::string> runtimeDir;
        fs::path expectedLink;
    };
    const Case cases[] = {
        {"a session's runtime folder", run.string(), run / "lcrdesk/ports/sim-QM713"},
        {"no runtime folder: the state folder", std::nullopt,
         home / ".local/state/lcrdesk/ports/sim-QM713"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This process and the child must see the same runtime folder: the variable is set here
        // for ListSerialPorts, and in launch.environment for the copy.
        const lcr::testing::ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtimeDir);
        // The child gets only these variables, plus XDG_RUNTIME_DIR when the case has one, so
        // nothing from the test's own environment leaks in.
        launch.environment = {"HOME=" + home.string(), "PATH=/usr/bin:/bin"};
        if (c.runtimeDir) {
            launch.environment.push_back("XDG_RUNTIME_DIR=" + *c.runtimeDir);
        }
        // With no arguments the copy picks its ports folder itself, which is what is under test.
        SimProcess sim(dir, {}, (bin / "lcrdesk-sim").string(), launch);
        ASSERT_TRUE(sim.started());
        EXPECT_TRUE(WaitUntil([&] {
            // The wait ends only when the port list shows the expected name at the expected link
            // path.
            const std::vector<PortEntry> listed = ListSerialPorts();
            return std::any_of(listed.begin(), listed.end(), [&](const PortEntry& port) {
                return port.name == "sim-QM713" && port.device == c.expectedLink.string();
            });
        })) << sim.out()
            << sim.err();
        sim.signal(SIGTERM);
        EXPECT_EQ(sim.exitCode(), 0) << sim.err();
        // After SIGTERM the link must be gone from whichever XDG folder the copy chose.
        EXPECT_FALSE(IsLink(c.expectedLink));
    }
}

}  // namespace
}  // namespace lcr::sim::testing
