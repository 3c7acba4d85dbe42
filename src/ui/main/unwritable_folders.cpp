#include "unwritable_folders.h"

#include <QLabel>
#include <cstdio>

#include "lang_text.h"

namespace lcr {

void ReportUnwritableFolders(const std::vector<std::string>& folders, QWidget& mainWindow) {
    if (folders.empty()) {
        return;
    }
    std::string names;
    for (const std::string& folder : folders) {
        names += (names.empty() ? "" : ", ") + folder;
    }
    std::fprintf(stderr, "lcrdesk: cannot write %s: what goes there (Set.ini, log/) is not kept\n",
                 names.c_str());
    // The status field is narrow: the folders are on standard error.
    const LangText notice{"无可写入的文件夹", "No writable folder"};
    if (auto* status = mainWindow.findChild<QLabel*>(QStringLiteral("bb1"))) {
        status->setText(notice.shown());
    }
}

}  // namespace lcr
