// The layout page reader: Poppler's TextOutputDev analyses each page into flows of text
// blocks, the same analysis pdftotext runs in its default (reading-order) mode; the blocks are
// then put in column order and their lines joined into paragraphs.
#include <poppler/Error.h>
#include <poppler/ErrorCodes.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/TextOutputDev.h>
#include <poppler/goo/GooString.h>

#include <QFile>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "common/errors.h"
#include "formats/pdf/pdf_file_check.h"
#include "formats/pdf/pdf_layout.h"
#include "formats/pdf/pdf_paragraphs.h"
#include "formats/pdf/pdf_text_pages.h"

namespace lx {

namespace {

// Poppler reports through one process-wide callback; each thread keeps its own last message
// so a failure can quote what Poppler said about this file, and nothing reaches stderr.
thread_local QString t_last_poppler_error;

void record_poppler_error(ErrorCategory category, Goffset, const char* msg) {
    if (category == errSyntaxWarning) return;  // worked around by Poppler itself
    t_last_poppler_error = QString::fromUtf8(msg);
}

// Poppler's global parameters (CMaps, fonts) live for the whole process: set up once, on
// whichever thread comes first, and never assigned by hand.
void ensure_poppler_ready() {
    static const bool ready = [] {
        static GlobalParamsIniter initer(record_poppler_error);
        setErrorCallback(record_poppler_error);  // in case another owner set them up first
        return true;
    }();
    (void)ready;
}

QString with_poppler_detail(const QString& message) {
    if (t_last_poppler_error.isEmpty()) return message;
    return QStringLiteral("%1（Poppler：%2）").arg(message, t_last_poppler_error);
}

std::unique_ptr<PDFDoc> open_document(const QString& pdf_path) {
    t_last_poppler_error.clear();
#ifdef _WIN32
    std::wstring wide = pdf_path.toStdWString();
    auto doc = std::make_unique<PDFDoc>(wide.data(), static_cast<int>(wide.size()));
#else
    auto doc = std::make_unique<PDFDoc>(
        std::make_unique<GooString>(QFile::encodeName(pdf_path).constData()));
#endif
    if (!doc->isOk()) {
        switch (doc->getErrorCode()) {
            case errEncrypted:
                throw Error(pdf_password_message(pdf_path));
            case errOpenFile:
                throw Error(pdf_file_message(
                    QStringLiteral("无法打开文件（%1）")
                        .arg(QString::fromLocal8Bit(std::strerror(doc->getFopenErrno()))),
                    pdf_path));
            case errDamaged:
            case errBadCatalog:
                throw Error(with_poppler_detail(
                    pdf_file_message(QStringLiteral("PDF 文件已损坏，无法读取"), pdf_path)));
            default:
                throw Error(with_poppler_detail(
                    pdf_file_message(QStringLiteral("Poppler 无法读取此 PDF（错误代码 %1）")
                                         .arg(doc->getErrorCode()),
                                     pdf_path)));
        }
    }
    // A truncated file can be rebuilt into a document without pages; that is no blank PDF.
    if (doc->getNumPages() <= 0) {
        throw Error(with_poppler_detail(
            pdf_file_message(QStringLiteral("PDF 文件已损坏：找不到任何页面"), pdf_path)));
    }
    return doc;
}

// Whether the next word is a hyphen closing the line, set just after this one: the analysis
// may count its small gap as a space, which would keep the broken word from closing up.
bool hyphen_follows(const TextWord* word) {
    const TextWord* next = word->getNext();
    if (next == nullptr || next->getNext() != nullptr || next->getLength() != 1) return false;
    const Unicode c = *next->getChar(0);
    if (c != u'-' && c != 0x2010 && c != 0xAD) return false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, next_x0 = 0;
    word->getBBox(&x0, &y0, &x1, &y1);
    next->getBBox(&next_x0, &y0, &x0, &y1);
    return next_x0 - x1 < 0.25 * word->getFontSize();
}

// One line of a block: its words joined with a space where the analysis found one, and the
// geometry of the words.
LayoutLine layout_line(const TextLine* line) {
    LayoutLine out;
    SizeTally sizes;
    bool first = true;
    for (const TextWord* word = line->getWords(); word; word = word->getNext()) {
        static_assert(sizeof(Unicode) == sizeof(char32_t));
        const int length = word->getLength();
        out.text.append(
            QString::fromUcs4(reinterpret_cast<const char32_t*>(word->getChar(0)), length));
        if (word->getSpaceAfter() && word->getNext() && !hyphen_follows(word)) {
            out.text.append(QLatin1Char(' '));
        }
        LayoutBox box;
        word->getBBox(&box.x0, &box.y0, &box.x1, &box.y1);
        sizes.add(word->getFontSize(), length);
        if (first) {
            out.box = box;
            out.baseline = word->getBaseline();
            // CJK breaks between any two characters, so one character is what must fit.
            const bool cjk = length > 0 && is_cjk(char32_t(*word->getChar(0)));
            out.first_word_width =
                cjk && length > 1 ? std::abs(word->getEdge(1) - word->getEdge(0)) : box.x1 - box.x0;
            first = false;
        } else {
            out.box.unite(box);
        }
    }
    out.font_size = sizes.most_common();
    return out;
}

// The page's blocks in the analysis' order (flow by flow).
QList<LayoutBlock> page_blocks(const TextOutputDev& dev) {
    QList<LayoutBlock> blocks;
    for (const TextFlow* flow = dev.getFlows(); flow; flow = flow->getNext()) {
        for (const TextBlock* block = flow->getBlocks(); block; block = block->getNext()) {
            QList<LayoutLine> lines;
            for (const TextLine* line = block->getLines(); line; line = line->getNext()) {
                lines.append(layout_line(line));
            }
            if (!lines.isEmpty()) blocks.append(make_layout_block(lines));
        }
    }
    return blocks;
}

// The page's text and paragraphs, its columns one after the other.
PageText read_page(const TextOutputDev& dev, int number) {
    const QList<LayoutBlock> blocks = in_column_order(join_cut_lines(page_blocks(dev)));
    return {number, layout_text(blocks), QString(), layout_paragraphs(blocks)};
}

}  // namespace

PageTexts read_pdf_pages_by_layout(const QString& pdf_path, const StopFlag* stop_evt,
                                   const PdfPageHook& on_page) {
    check_pdf_file(pdf_path);
    ensure_poppler_ready();
    const std::unique_ptr<PDFDoc> doc = open_document(pdf_path);

    // No output file: the device only keeps the analysed text of the last page shown.
    TextOutputDev dev(nullptr, false, 0, false, false);
    if (!dev.isOk()) throw Error(QStringLiteral("Poppler 无法建立文字分析"));

    PageTexts result;
    result.page_count = doc->getNumPages();
    std::set<std::pair<int, int>> seen;  // page objects already read
    for (int number = 1; number <= result.page_count; ++number) {
        t_last_poppler_error.clear();
        Page* page = doc->getPage(number);
        if (page != nullptr && page->getRef() != Ref::INVALID() &&
            !seen.insert({page->getRef().num, page->getRef().gen}).second) {
            result.tree_damaged = true;  // the page tree reaches this page a second time
            continue;
        }
        if (page == nullptr) {
            result.tree_damaged = true;
            // Nothing is shown for it, so the device would still hold the page before.
            result.pages.append({number, QString(),
                                 t_last_poppler_error.isEmpty() ? QStringLiteral("页面对象损坏")
                                                                : t_last_poppler_error});
            continue;
        }
        // 72 dpi, media box, no crop, screen mode: the settings pdftotext uses.
        doc->displayPage(&dev, number, 72, 72, 0, true, false, false);
        if (on_page) on_page(number - 1);
        if (stop_requested(stop_evt)) {  // this page's analysis is dropped
            result.stopped = true;
            break;
        }
        result.pages.append(read_page(dev, number));
    }
    return result;
}

}  // namespace lx
