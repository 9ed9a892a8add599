#pragma once

// Process-wide values fixed once at start-up, before any window or worker exists, and only
// read afterwards (so they need no lock). Tests may set them before starting any work.
namespace lx {

// The toolkit's file drops are available (always so with Qt).
extern bool DND_AVAILABLE;
// Microsoft Word's automation client can be reached (Windows only).
extern bool COM_AVAILABLE;

}  // namespace lx
