// Texts from a hostile meter: markup, picture references and control
// characters are shown as the characters they are, never interpreted.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "connection_fixture.h"

namespace lcr::testing {
namespace {

using namespace std::chrono_literals;

// A named pipe that tells whether anything opened it for reading. A reader
// blocks in open() until a writer comes, so the watcher comes as the writer:
// it notes the open and lets the reader go on, to an empty file.
class WatchedPipe {
  public:
    explicit WatchedPipe(const QString& path) : mPath(path.toStdString()) {
        if (::mkfifo(mPath.c_str(), 0600) != 0) {
            throw std::runtime_error("mkfifo failed");
        }
        mWatcher = std::thread([this] {
            while (!mStop) {
                const int fd = ::open(mPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    mOpened = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(5ms);
            }
        });
    }
    ~WatchedPipe() {
        mStop = true;
        mWatcher.join();
    }
    WatchedPipe(const WatchedPipe&) = delete;
    WatchedPipe& operator=(const WatchedPipe&) = delete;

    const std::string& path() const { return mPath; }
    bool opened() const { return mOpened; }

  private:
    std::string mPath;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mOpened{false};
    std::thread mWatcher;
};

class MeterTextTest : public ConnectionTest {
  protected:
    // A picture reference to the pipe: a rich-text label would open it to
    // draw the picture, and block there without a writer.
    std::string Picture() const { return "<img src=\"" + pipe.path() + "\">"; }

    // Draws the whole window, as the screen would.
    void Draw() const { (void)window->grab(); }

    QTemporaryDir pipeDir;
    WatchedPipe pipe{pipeDir.filePath("picture")};
};

TEST_F(MeterTextTest, ReadingsAndBiasAreShownLiterally) {
    PlugIn("QM713");
    meter->setReply("FUNCtion:IMPedance:A?", "C");
    meter->setReply("BIAS:VOLTage:LEVel?", Picture());
    // Fields are split at commas, numbers end at their last digit.
    meter->setReply("FETCH:INT?",
                    Picture() + ",<b>big</b>1.5<i>k</i>,D\a\t<br>x,<font size=90>5</font>");
    OpenWindow();
    Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Caption("LLs2").isEmpty(); }, kWaitMs));
    Draw();

    const std::pair<const char*, std::string> shown[] = {
        {"LLs1", Picture()},        {"LLs2", "<b>big</b>1.5"},   {"LLs3", "<i>k</i>"},
        {"LLs4", "D\a\t<br>x"},     {"LLs5", "<font size=90>5"}, {"LLs6", "</font>"},
        {"bb33", Picture() + "mV"},
    };
    for (const auto& [name, text] : shown) {
        const auto* label = Find<QLabel>(name);
        EXPECT_EQ(label->text(), QString::fromStdString(text)) << name;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
    }
    EXPECT_FALSE(pipe.opened()) << "a reading's picture reference was followed";
}

TEST_F(MeterTextTest, ReportsQuoteTheMetersTextLiterally) {
    struct Case {
        const char* command;
        std::string reply;
        QString quoted;  // as the report shows it
    };
    const Case cases[] = {
        // An identification too short to hold a serial number.
        {"*IDN?", "<b>x</b>," + Picture(),
         QString::fromStdString("\"<b>x</b>," + Picture() + "\"")},
        // A frequency that is no whole number.
        {"FREQuency:CW?", Picture(), QString::fromStdString("'" + Picture() + "'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ResetSharedState();
        PlugIn("QM713").setReply(c.command, c.reply);
        OpenWindow();
        MessageBoxes boxes;

        ClickConnectButton();

        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts()[0].contains(c.quoted)) << boxes.texts()[0];
        EXPECT_EQ(boxes.formats()[0], Qt::PlainText);
        EXPECT_FALSE(pipe.opened()) << "a report's picture reference was followed";
        window.reset();
    }
}

}  // namespace
}  // namespace lcr::testing
