#pragma once

namespace lx {

// How a batch ended. A file cut short by a stop counts in `cut`, not in done or failed;
// cut_unsaved of them left nothing to keep (a cancelled LibreOffice conversion).
struct BatchResult {
    int done = 0;
    int skipped = 0;
    int failed = 0;
    bool stopped = false;
    int cut = 0;
    int cut_unsaved = 0;
};

}  // namespace lx
