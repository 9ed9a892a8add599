// write_docx_file: one paragraph per line, saved beside the output and renamed over it.
#include "formats/docx.h"

#include "common/text.h"
#include "formats/docx/default_style.h"
#include "formats/docx/docx_document.h"
#include "formats/output_folder.h"
#include "formats/replace_file.h"

namespace lx {

void write_docx_file(const QString& path, const QString& text) {
    make_parent_folder(path);

    docx::DocxDocument document;
    _apply_docx_default_style(document);
    if (text.isEmpty()) {
        document.append_paragraph(QStringLiteral("（未提取到文字）"));
    } else {
        for (const QString& line : split_lines(text)) document.append_paragraph(line);
    }

    // Saved as "报告.docx.tmp" and renamed over "报告.docx" once complete.
    replace_file_from_temp(path,
                           [&document](const QString& temp_path) { document.save(temp_path); });
}

}  // namespace lx
