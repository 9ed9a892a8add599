#include "common/startup_values.h"

namespace lx {

bool DND_AVAILABLE = false;
bool COM_AVAILABLE = false;
std::optional<QString> TESSERACT_CMD;
std::optional<QString> TESSDATA_DIR;
std::optional<QString> POPLER_BIN;
std::optional<QString> SOFFICE_CMD;

}  // namespace lx
