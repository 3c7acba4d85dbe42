#include "unwritable_folders.h"

#include <QLabel>
#include <cstdio>

#include "app_paths.h"
#include "lang_text.h"

namespace lcr {

void ReportUnwritableFolders(const std::vector<std::string>& folders, QWidget& mainWindow) {
    if (folders.empty()) {
        return;
    }
    std::fprintf(stderr, "lcrdesk: %s\n", UnwritableFoldersNotice(folders).c_str());
    // The status field is narrow: the folders are on standard error.
    const LangText notice{"无可写入的文件夹", "No writable folder"};
    if (auto* status = mainWindow.findChild<QLabel*>(QStringLiteral("bb1"))) {
        status->setText(notice.shown());
    }
}

}  // namespace lcr
