#pragma once

#include <QByteArray>
#include <QString>

struct fz_context;
struct fz_document;

namespace lx {

// One PDF opened with MuPDF for rendering its pages as PNG images in memory. The context
// belongs to the thread that made the object. MuPDF's warnings and errors are not printed;
// failures throw lx::Error with MuPDF's message.
class MupdfPageRenderer {
public:
    // Fails for a file that is not a PDF, cannot be opened, or needs a password.
    explicit MupdfPageRenderer(const QString& pdf_path);
    ~MupdfPageRenderer();
    MupdfPageRenderer(const MupdfPageRenderer&) = delete;
    MupdfPageRenderer& operator=(const MupdfPageRenderer&) = delete;

    int page_count() const { return page_count_; }

    // Page `index` (0-based) rendered in RGB without alpha, scaled by `zoom` in both
    // directions, as PNG bytes that record `dpi` as their resolution.
    QByteArray render_png(int index, float zoom, int dpi);

private:
    void release();

    QString path_;
    fz_context* ctx_ = nullptr;
    fz_document* doc_ = nullptr;
    int page_count_ = 0;
    int warnings_ = 0;
};

}  // namespace lx
