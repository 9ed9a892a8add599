// read_docx_text: the body paragraphs of the main document part as one text.
#include "formats/docx.h"

#include "common/text.h"
#include "formats/docx/body_text.h"
#include "formats/docx/docx_package.h"

namespace lx {

QString read_docx_text(const QString& docx_path) {
    const docx::DocxPackage package(docx_path);
    const QString part = package.main_part();
    QStringList paragraphs = docx::body_paragraph_texts(package.zip().read_part(part), part.mid(1));
    for (QString& p : paragraphs) p = rstrip_ws(p);
    return trim_ws(paragraphs.join(u'\n'));
}

}  // namespace lx
