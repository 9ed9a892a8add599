#pragma once

#include <QString>
#include <optional>

// Process-wide values fixed once at start-up, before any window or worker exists, and only
// read afterwards (so they need no lock). Tests may set them before starting any work.
namespace lx {

// The toolkit's file drops are available (always so with Qt).
extern bool DND_AVAILABLE;
// Microsoft Word's automation client can be reached (Windows only).
extern bool COM_AVAILABLE;

// The Tesseract executable, its language-data folder and the Poppler tools folder.
extern std::optional<QString> TESSERACT_CMD;
extern std::optional<QString> TESSDATA_DIR;
extern std::optional<QString> POPLER_BIN;
// LibreOffice's soffice, for DOC files where Word automation is not available.
extern std::optional<QString> SOFFICE_CMD;

}  // namespace lx
