#pragma once

namespace lx {

// The resolution pages are rendered at for OCR when the user gives none (or 0).
inline constexpr int kDefaultDpi = 200;

}  // namespace lx
