// write_docx_file: one paragraph per line, saved beside the output and renamed over it.
#include "formats/docx.h"

#include "common/output_folder.h"
#include "common/replace_file.h"
#include "common/text.h"
#include "formats/docx/default_style.h"
#include "formats/docx/docx_document.h"

namespace lx {

void write_docx_file(const QString& path, const QString& text) {
    make_parent_folder(path);

    docx::DocxDocument document;
    apply_docx_default_style(document);
    if (text.isEmpty()) document.append_paragraph(QStringLiteral("（未提取到文字）"));

    // Saved under a temporary name beside "报告.docx" and renamed over it once complete. The
    // paragraphs go to the package as they are made, never all in memory at once.
    replace_file_from_temp(
        path, [&](const QString& temp_path) { document.save_with_lines(temp_path, text); });
}

}  // namespace lx
