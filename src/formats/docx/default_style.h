#pragma once

#include "formats/docx/docx_document.h"

namespace lx {

// Gives the paragraph style "Normal" the font 微软雅黑 for Latin and East Asian text at 11 pt.
// Never fails: without a "Normal" style nothing is changed.
void apply_docx_default_style(docx::DocxDocument& document) noexcept;

}  // namespace lx
