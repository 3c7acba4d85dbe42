// Telling the operator that settings or logs cannot be kept.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace lcr {

// When some of `folders` (from PrepareSettingsAndLogFolders) cannot be
// written, says so once: one line on standard error naming them, and a short
// text in the main window's status field bb1. Does nothing when the list is empty.
void ReportUnwritableFolders(const std::vector<std::string>& folders, QWidget& mainWindow);

}  // namespace lcr
