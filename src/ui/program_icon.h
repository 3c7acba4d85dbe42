// The program's icon, drawn from the same SVG that is installed for the desktop.
#pragma once

#include <QIcon>

namespace lcr {

// Rendered by Qt SVG at the usual sizes, so that no image format plug-in is needed.
QIcon ProgramIcon();

}  // namespace lcr
