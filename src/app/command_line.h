// lcrdesk's command line: --help, --version, and nothing else of its own.
#pragma once

#include <QStringList>
#include <optional>

namespace lcr::app {

// Answers --help or --version at once and returns the exit status; nothing
// when neither is asked for. Runs before QApplication exists, so that both
// work without a display (help2man runs them while the project builds).
std::optional<int> AnswerInformationOptions(int argc, char** argv);

// After QApplication has taken its own options (-platform, -style ...),
// rejects whatever is left: prints why and returns exit status 2.
std::optional<int> RejectUnknownArguments(const QStringList& arguments);

}  // namespace lcr::app
