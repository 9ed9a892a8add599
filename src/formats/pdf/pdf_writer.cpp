#include "formats/pdf/pdf_writer.h"

#include <new>

#include "formats/pdf/pdf_text_measure.h"
#include "formats/pdf/pdf_writer_cid.h"
#include "formats/pdf/pdf_writer_qt.h"

namespace lx {

qsizetype write_pdf_from_text(const QString& path, const QString& text) {
    if (standard_cjk_font_covers(text)) {
        try {
            write_pdf_cid(path, text);
            return 0;
        } catch (const std::bad_alloc&) {
            // Out of memory is this file's failure: the second writer would need as much.
            throw;
        } catch (...) {
            // Any other failure of the first writer is dropped; the second starts over.
        }
    }
    return write_pdf_qt(path, text);
}

}  // namespace lx
