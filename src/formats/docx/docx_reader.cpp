// read_docx_text: the body of the main document part as one text.
#include "formats/docx.h"

#include "common/text.h"
#include "formats/docx/body_text.h"
#include "formats/docx/docx_package.h"

namespace lx {

QString read_docx_text(const QString& docx_path) {
    const docx::DocxPackage package(docx_path);
    const QString part = package.main_part();
    const QStringList lines =
        docx::body_paragraph_texts(package.zip().read_part(part), part.mid(1), true);
    return trim_ws(lines.join(u'\n'));
}

}  // namespace lx
