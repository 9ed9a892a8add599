#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

#include "common/rich_document.h"
#include "common/stop_flag.h"

// What one reading of a PDF page leaves: its characters with their fonts, sizes and colours,
// grouped in MuPDF's lines and blocks, the pictures it paints and the straight rules it
// strokes or fills (table borders, underlines). The PDF → Word and the text readers both
// build on it. Coordinates in points, y growing downwards.
namespace lx {

struct PdfRect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    double x_mid() const { return (x0 + x1) / 2; }
    double y_mid() const { return (y0 + y1) / 2; }
    void unite(const PdfRect& o);
};

struct PdfFont {
    QString name;  // without a subset prefix
    bool bold = false;
    bool italic = false;
    bool serif = false;  // as the font's flags say
    bool mono = false;
};

struct PdfChar {
    char32_t c = 0;
    PdfRect box;
    double origin_x = 0;
    double baseline = 0;
    double size = 0;
    unsigned rgb = 0;
    int font = -1;         // index into PdfPageModel::fonts
    bool stroked = false;  // drawn with a stroke (render mode 1 or 2): synthetic bold
};

struct PdfLine {
    QList<PdfChar> chars;
    PdfRect box;
    double baseline = 0;
    double size = 0;  // the size of most of its characters
};

struct PdfBlock {
    QList<PdfLine> lines;
    PdfRect box;
};

struct PdfImage {
    PdfRect box;  // where and how large it is shown
    QByteArray bytes;
    PictureFormat format = PictureFormat::Png;
};

// A straight horizontal or vertical stroke or thin filled bar, as a rectangle.
struct PdfRule {
    PdfRect box;
    bool horizontal() const { return box.width() >= box.height(); }
};

struct PdfPageModel {
    int number = 0;  // 1-based
    double width = 0;
    double height = 0;
    QList<PdfFont> fonts;
    QList<PdfBlock> blocks;
    QList<PdfImage> images;
    QList<PdfRule> rules;
    QString problem;  // why the page could not be read; empty when it was

    bool has_text() const;
};

struct PdfPageModels {
    QList<PdfPageModel> pages;
    int page_count = 0;
    bool stopped = false;
};

// Every page of the PDF read once by MuPDF (characters, pictures with their source bytes when
// they are JPEG, rules); `with_images` false leaves the pictures out (text only). A file MuPDF
// cannot open fails with lx::Error; a page it cannot read is kept with its problem.
PdfPageModels read_pdf_page_models(const QString& pdf_path, const StopFlag* stop_evt,
                                   bool with_images = true,
                                   const std::function<void(int)>& on_page = {});

// Whether the code point is written without spaces around it (CJK, full-width forms).
bool is_cjk_char(char32_t c);

// The text of a line, spaces put where the glyphs leave a gap: never between two CJK
// characters, between CJK and Latin or digits only for a gap of a quarter em or more.
QString line_text(const PdfLine& line);

// The size most characters have, to the half point (the smaller of two equally common ones);
// white space left out when skip_spaces.
double most_common_size(const QList<PdfChar>& chars, bool skip_spaces = false);

}  // namespace lx
