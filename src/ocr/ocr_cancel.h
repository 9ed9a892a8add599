#pragma once

#include "common/errors.h"
#include "common/stop_flag.h"
#include "ocr/tesseract_runner.h"

namespace lx {

// Ends a recognition between its steps once its cancel flag is set.
inline void throw_if_cancelled(const StopFlag* cancel) {
    if (stop_requested(cancel)) throw Error(ocr_cancelled_message());
}

}  // namespace lx
