#include "common/startup_values.h"

namespace lx {

bool DND_AVAILABLE = false;
bool COM_AVAILABLE = false;

}  // namespace lx
