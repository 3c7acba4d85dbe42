/*
 * Tests the Set.ini routines in two layers: IniAssign and IniLookup work on text only, while
 * IniReadInt, IniReadString and IniWrite work on a file in a fresh folder under /tmp. The text
 * cases check that rewriting the Param Info section keeps every other byte and line-end style, and
 * that lookups stay inside the named section. The file cases check default values for missing or
 * damaged files, writing through a link while keeping the mode, refusing FIFOs, device links and
 * oversized files without blocking, keeping owner and mode when root saves, and quiet failure
 * where nothing can be written.
 */
#include "set_ini.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

namespace {

// New keys are written in this order; keys already in the section are replaced where they stand
// instead.
const lcr::IniEntries kSaved = {{"comid", "7"}, {"lang", "1"}, {"defa", "0"}, {"port", "sim-A7"}};

struct AssignCase {
    const char* name;
    const char* before;
    const char* after;
};

// Every line the routine does not own must come back byte for byte.
const AssignCase kAssignCases[] = {
    {"empty file gets the section in key order, with CR LF", "",
     "[Param Info]\r\ncomid=7\r\nlang=1\r\ndefa=0\r\nport=sim-A7\r\n"},
    {"existing keys replaced where they stand, other keys kept",
     "[Param Info]\nlang=0\nextra = keep me\ncomid=1\n",
     "[Param Info]\nlang=1\nextra = keep me\ncomid=7\ndefa=0\nport=sim-A7\n"},
    {"names match without regard to case, CR LF kept",
     "[Other]\r\nx=1\r\n\r\n[param info]\r\nCOMID = 3\r\nfoo=bar\r\n\r\n[Tail]\r\ny=2\r\n",
     "[Other]\r\nx=1\r\n\r\n[param info]\r\ncomid=7\r\nfoo=bar\r\nlang=1\r\ndefa=0\r\n"
     "port=sim-A7\r\n\r\n[Tail]\r\ny=2\r\n"},
    {"missing section appended after a last line without line end", "; my notes\n[Other]\nx=1",
     "; my notes\n[Other]\nx=1\n[Param Info]\ncomid=7\nlang=1\ndefa=0\nport=sim-A7\n"},
    {"section as the only line, without line end", "[Param Info]",
     "[Param Info]\r\ncomid=7\r\nlang=1\r\ndefa=0\r\nport=sim-A7\r\n"},
    {"only the first of two equal sections is written",
     "[Param Info]\ncomid=1\n[Param Info]\ncomid=2\n",
     "[Param Info]\ncomid=7\nlang=1\ndefa=0\nport=sim-A7\n[Param Info]\ncomid=2\n"},
    {"commented key is not a key", "[Param Info]\n;comid=1\n",
     "[Param Info]\n;comid=1\ncomid=7\nlang=1\ndefa=0\nport=sim-A7\n"},
    {"last line cut after its CR: the LF completes it, no line of its own",
     "[Param Info]\r\ncomid=1\r\nlang=1\r",
     "[Param Info]\r\ncomid=7\r\nlang=1\r\ndefa=0\r\nport=sim-A7\r\n"},
    {"missing section after a last line cut after its CR", "[Other]\r\nx=1\r",
     "[Other]\r\nx=1\r\n[Param Info]\r\ncomid=7\r\nlang=1\r\ndefa=0\r\nport=sim-A7\r\n"},
    {"byte order mark before the section", "\xEF\xBB\xBF[Param Info]\r\ncomid=1\r\n",
     "\xEF\xBB\xBF[Param Info]\r\ncomid=7\r\nlang=1\r\ndefa=0\r\nport=sim-A7\r\n"},
};

// The line-end style follows the file: LF files keep LF, while an empty file or a lone section
// header without a line end gets CR LF.
TEST(IniAssign, KeepsEveryOtherLine) {
    for (const AssignCase& c : kAssignCases) {
        EXPECT_EQ(lcr::IniAssign(c.before, "Param Info", kSaved), c.after) << c.name;
    }
}

TEST(IniLookup, FindsKeysOfTheNamedSectionOnly) {
    // The comid before any header and the one under [Other] must be ignored; the spaced,
    // upper-case header and the key ComId still match, with spaces around the value trimmed.
    const char* text =
        "comid=99\r\n[Other]\r\ncomid=5\r\n[ PARAM INFO ]\r\n ComId = 12 \r\nport=sim-A\r\n"
        "lang=\r\n";
    EXPECT_EQ(lcr::IniLookup(text, "Param Info", "comid"), "12");
    EXPECT_EQ(lcr::IniLookup(text, "param info", "PORT"), "sim-A");
    // An empty value reads as an empty string, unlike a missing key, which reads as std::nullopt.
    EXPECT_EQ(lcr::IniLookup(text, "Param Info", "lang"), "");
    EXPECT_EQ(lcr::IniLookup(text, "Param Info", "defa"), std::nullopt);
    EXPECT_EQ(lcr::IniLookup(text, "Missing", "comid"), std::nullopt);
    EXPECT_EQ(lcr::IniLookup("", "Param Info", "comid"), std::nullopt);
}

class IniFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/lcr-ini-XXXXXX";
        // mkdtemp replaces the XXXXXX in the buffer itself, so the buffer holds the new folder's
        // name afterwards.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        path = (dir / "Set.ini").string();
    }
    void TearDown() override {
        // Some tests leave the folder read-only; full owner rights are given back first, or
        // removing its files could fail.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(dir);
    }
    void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string Read() const {
        std::ostringstream text;
        text << std::ifstream(path, std::ios::binary).rdbuf();
        return text.str();
    }

    std::filesystem::path dir;
    std::string path;
};

TEST_F(IniFileTest, MissingFileReadsDefaultsAndIsCreatedOnWrite) {
    EXPECT_EQ(lcr::IniReadInt(path, "Param Info", "comid", 1), 1);
    // Reading a missing file must not create it.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(lcr::IniWrite(path, "Param Info", kSaved));
    EXPECT_EQ(Read(), "[Param Info]\r\ncomid=7\r\nlang=1\r\ndefa=0\r\nport=sim-A7\r\n");
    EXPECT_EQ(lcr::IniReadInt(path, "Param Info", "comid", 1), 7);
    EXPECT_EQ(lcr::IniReadString(path, "Param Info", "port"), "sim-A7");
}

TEST_F(IniFileTest, DamagedValuesReadAsTheDefault) {
    const char damaged[] = "[Param Info]\ncomid=seven\nlang=\x01\x02\nport\n\0\0garbage";
    Write(std::string(damaged, sizeof damaged - 1));
    // A non-number such as seven, a value of control bytes, and a key with no equals sign all read
    // as the default, or as std::nullopt for a string.
    EXPECT_EQ(lcr::IniReadInt(path, "Param Info", "comid", 1), 1);
    EXPECT_EQ(lcr::IniReadInt(path, "Param Info", "lang", 0), 0);
    EXPECT_EQ(lcr::IniReadString(path, "Param Info", "port"), std::nullopt);
}

TEST_F(IniFileTest, ReplacingKeepsTheFileModeAndFollowsALink) {
    const std::string target = (dir / "real.ini").string();
    std::ofstream(target) << "[Param Info]\ncomid=1\n";
    std::filesystem::permissions(
        target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(target, path);

    // Set.ini here is a link to real.ini with mode 0600; the write must change the target's text
    // and leave the link a link.
    EXPECT_TRUE(lcr::IniWrite(path, "Param Info", {{"comid", "3"}}));

    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(Read(), "[Param Info]\ncomid=3\n");
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Exactly the link and its target remain in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2)
        << "no temporary file left behind";
}

// Runs `call` on its own thread. Should it block on a FIFO at `path`, opening
// the FIFO's other end frees it, so that a fault fails the test, not hangs it.
template <class Call>
auto WithoutHanging(const std::string& path, Call call) {
    // std::launch::async runs the call on a new thread, so the test thread can wait with a limit
    // of 10 seconds.
    auto result = std::async(std::launch::async, call);
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "blocked on " << path;
        // Both ends at once: a blocked open of either kind returns, and a
        // read then sees the end of the file.
        ::close(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    }
    // get waits until the call has returned, which the FIFO opened above makes sure of.
    return result.get();
}

TEST_F(IniFileTest, AnythingButASmallRegularFileReadsAsMissingAndIsNeverWritten) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void()> make;
        fs::file_type type;  // of the path itself, before and after
    };
    // A FIFO could block an open, /dev/zero never ends, and the third file is just over 1 MiB;
    // each must read as missing and must not be written.
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, fs::file_type::fifo},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path); },
         fs::file_type::symlink},
        {"a regular file over 1 MiB",
         [&] { Write("[Param Info]\r\ncomid=7\r\n;" + std::string(1 << 20, 'x') + "\r\n"); },
         fs::file_type::regular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        c.make();
        // symlink_status sizes only a regular file at the path itself, so the link to /dev/zero is
        // never read for its size.
        const auto sizeBefore =
            fs::is_regular_file(fs::symlink_status(path)) ? fs::file_size(path) : 0;

        EXPECT_EQ(
            WithoutHanging(path, [&] { return lcr::IniReadInt(path, "Param Info", "comid", 1); }),
            1);
        EXPECT_FALSE(
            WithoutHanging(path, [&] { return lcr::IniWrite(path, "Param Info", kSaved); }));

        // The path keeps its type, and a regular file keeps its size, so nothing replaced or
        // changed it.
        EXPECT_EQ(fs::symlink_status(path).type(), c.type);
        if (c.type == fs::file_type::regular) {
            EXPECT_EQ(fs::file_size(path), sizeBefore);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "nothing written beside it";
    }
}

TEST_F(IniFileTest, ASaveByRootLeavesTheFileItsOwnersAndMode) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give the file to another user";
    }
    constexpr uid_t kNobody = 65534;
    Write("[Param Info]\r\ncomid=1\r\n");
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    // Root writes the file given to kNobody with mode 0640; the new text must keep that user,
    // group and mode.
    EXPECT_TRUE(lcr::IniWrite(path, "Param Info", {{"comid", "7"}}));

    EXPECT_EQ(Read(), "[Param Info]\r\ncomid=7\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(IniFileTest, PlacesThatCannotBeWrittenFailQuietly) {
    // IniWrite must not make the missing folder to hold the file.
    const std::string inMissingFolder = (dir / "gone" / "Set.ini").string();
    EXPECT_FALSE(lcr::IniWrite(inMissingFolder, "Param Info", kSaved));
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));

    // With a folder at the file's path, writing fails, reading gives the default, and the folder
    // stays empty.
    std::filesystem::create_directory(path);
    EXPECT_FALSE(lcr::IniWrite(path, "Param Info", kSaved));
    EXPECT_EQ(lcr::IniReadInt(path, "Param Info", "comid", 1), 1);
    EXPECT_TRUE(std::filesystem::is_empty(path));
}

TEST_F(IniFileTest, FilePermissionsDecideWhatIsWritten) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes regardless of permissions";
    }
    using std::filesystem::perms;
    Write("[Param Info]\ncomid=1\n");
    std::filesystem::permissions(path, perms::owner_read);
    // A read-only file is not written, and its text stays as it was.
    EXPECT_FALSE(lcr::IniWrite(path, "Param Info", {{"comid", "7"}}));
    EXPECT_EQ(Read(), "[Param Info]\ncomid=1\n") << "read-only file";

    std::filesystem::permissions(path, perms::owner_read | perms::owner_write);
    std::filesystem::permissions(dir, perms::owner_read | perms::owner_exec);
    // No new file can be made in a read-only folder, so this write only succeeds by changing the
    // existing writable file in place.
    EXPECT_TRUE(lcr::IniWrite(path, "Param Info", {{"comid", "7"}}));
    EXPECT_EQ(Read(), "[Param Info]\ncomid=7\n") << "writable file in a read-only folder";

    // Write access is given back just long enough to remove the file, so the last check starts
    // with no file in a read-only folder.
    std::filesystem::permissions(dir, perms::owner_all);
    std::filesystem::remove(path);
    std::filesystem::permissions(dir, perms::owner_read | perms::owner_exec);
    // Without the file and without write access to the folder, nothing can be created.
    EXPECT_FALSE(lcr::IniWrite(path, "Param Info", {{"comid", "7"}}));
    EXPECT_FALSE(std::filesystem::exists(path)) << "read-only folder";
}

}  // namespace
