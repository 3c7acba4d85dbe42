/*
 * Handles lcrdesk's command line in two passes that declare the same two options.
 * AnswerInformationOptions parses the raw argv before QApplication exists and ignores parse
 * errors, because Qt's own options are still in that list. It answers help or version and returns
 * the exit status. RejectUnknownArguments parses what is left once QApplication has removed Qt's
 * options. It reports the first problem on stderr and returns the usage status. Each pass builds
 * its own QCommandLineParser, so neither depends on the other's state.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QtGlobal>
#include <cstdio>

#include "app_paths.h"
#include "lcr_version.h"

namespace lcr::app {

namespace {

// The status the usage text promises for a wrong option; RejectUnknownArguments is the only place
// that returns it.
constexpr int kExitUsage = 2;

constexpr char kUsage[] = R"(Usage: lcrdesk [OPTION]...
A desktop companion for handheld LCR meters. It talks to one meter over its
USB serial port at 9600 baud, shows the live reading on a panel laid out like
the meter's own display, lets you change what and how the meter measures, and
keeps daily logs. lcrdesk-sim plays a meter for it when none is plugged in.

  -h, --help           show this help and exit
  -v, --version        show the version of lcrdesk and of Qt, and exit
Qt's own options, such as -platform NAME, -style NAME or -display DISPLAY,
are accepted too.

Opening a meter's port needs read and write access to its device, usually by
membership of the group "dialout".

Exit status: 0 when the window is closed; 2 for a wrong option.
)";

// Only our two options: Qt's are gone from the arguments by the time this
// parser sees them, or are of no concern to it.
void DeclareOptions(QCommandLineParser& parser) {
    // "-version" as well as "--version", as Qt spells its own options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption({{"h", "help"}, "Show this help and exit."});
    parser.addOption({{"v", "version"}, "Show the version and exit."});
}

// Keeps argv[0], because QCommandLineParser::parse takes the first element as the program name and
// parses only what follows.
QStringList ArgumentList(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

}  // namespace

std::optional<int> AnswerInformationOptions(int argc, char** argv) {
    QCommandLineParser parser;
    DeclareOptions(parser);
    // Qt's options are unknown here: errors wait until QApplication took them.
    (void)parser.parse(ArgumentList(argc, argv));
    // Help is checked first, so "-h -v" prints only the help.
    if (parser.isSet("help")) {
        std::printf("%s\n%s", kUsage, lcr::kFilesHelp);
        return 0;
    }
    if (parser.isSet("version")) {
        std::printf("lcrdesk %s\nQt %s (built with Qt %s)\n", lcr::kVersion, qVersion(),
                    QT_VERSION_STR);
        return 0;
    }
    return std::nullopt;
}

std::optional<int> RejectUnknownArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    DeclareOptions(parser);
    QString error;
    // A failed parse covers unknown options. A parse that succeeds can still leave stray words
    // such as "foo", and only the first of those is named.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
    } else if (!parser.positionalArguments().isEmpty()) {
        error =
            QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().first());
    }
    if (error.isEmpty()) {
        return std::nullopt;
    }
    std::fprintf(stderr, "lcrdesk: %s\nTry 'lcrdesk --help'.\n", qPrintable(error));
    return kExitUsage;
}

}  // namespace lcr::app
