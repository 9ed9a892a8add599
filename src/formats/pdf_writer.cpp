#include "formats/pdf_writer.h"

#include <new>

#include "formats/pdf_writer_cid.h"
#include "formats/pdf_writer_qt.h"

namespace lx {

void write_pdf_from_text(const QString& path, const QString& text) {
    try {
        write_pdf_cid(path, text);
        return;
    } catch (const std::bad_alloc&) {
        // Out of memory is this file's failure: the second writer would need as much.
        throw;
    } catch (...) {
        // Any other failure of the first writer is dropped; the second starts over.
    }
    write_pdf_qt(path, text);
}

}  // namespace lx
