#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

#include "common/tool_paths.h"

namespace lx::test {

// Debian's Tesseract, its language data and Poppler in /usr/bin.
ToolPaths real_tools();
// Tool locations as given, nothing else found.
ToolPaths tools_of(std::optional<QString> tesseract, std::optional<QString> tessdata = {},
                   std::optional<QString> poppler = {});

// A stand-in for the Tesseract program: a shell script that records each call (its
// arguments, OMP_THREAD_LIMIT, the folder and a copy of the input image), then runs `body`
// with "$1" the input image and "$2" the output base. "--list-langs" is answered with
// `languages`, and is not counted as a call.
class FakeTesseract {
public:
    explicit FakeTesseract(const QString& body, const QStringList& languages = {"eng"});
    QString path() const;
    int calls() const;
    QStringList args() const;          // of the last call
    QString omp_thread_limit() const;  // "<unset>" when the child did not have it
    QString scratch_folder() const;    // the folder of the input image of the last call
    QString seen_image() const;        // copy of the last call's input image

private:
    QTemporaryDir dir_;
};

// A valid PNG of width x height white pixels, one bit each: a small file whose pixels would
// take far more memory (an image bomb). Chunk checksums included, so any reader accepts it.
QByteArray png_bomb(int width, int height);

// A TIFF of two 1-bit pages: 8 x 8 white pixels, then width x height whose strip the file
// only claims (its header is all a size check reads).
QByteArray tiff_with_bomb_page(int width, int height);

// A TIFF of `pages` white 1-bit pages of width × height, all stored in one shared strip: a
// small file that decodes to pages × the page's bytes.
QByteArray tiff_of_pages(int pages, int width, int height);

// A PDF of one blank page whose media box is width x height points, with /UserUnit when
// user_unit is not 1 (MuPDF multiplies the box by it, pdftoppm does not).
QByteArray blank_page_pdf(double width, double height, double user_unit = 1.0);

// Sets the Tesseract time limit for one scope and puts the previous one back.
class TimeLimitScope {
public:
    TimeLimitScope(qint64 base_ms, qint64 ms_per_megapixel);
    ~TimeLimitScope();
    TimeLimitScope(const TimeLimitScope&) = delete;
    TimeLimitScope& operator=(const TimeLimitScope&) = delete;

private:
    qint64 base_ms_;
    qint64 ms_per_megapixel_;
};

}  // namespace lx::test
