/*
 * Runs Poppler's pdftoppm and pdfinfo as child processes and turns their exit status, output files
 * and printed text into images, a page count or page sizes. Rendering handles one page per call
 * and falls back on pdfinfo when a failure may only mean that the page lies past the end. The page
 * count and the page sizes both come from one shared pdfinfo run with different arguments. Failed
 * runs end in one function that picks the error message from the exit status and the last line of
 * stderr. No state is kept between calls except compiled regular expressions.
 */
#include "ocr/poppler_render.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <limits>

#include "common/errors.h"
#include "common/process.h"
#include "common/text.h"
#include "common/text_decoding.h"
#include "formats/pdf/pdf_file_check.h"

namespace lx {

namespace {

// pdftoppm's exit statuses.
constexpr int kOpenFailed = 1;
constexpr int kPermissionDenied = 3;
constexpr int kOtherError = 99;  // among others: a page range past the last page

// With a directory given, the result is a path inside it; without one it is the bare program name,
// and the ".exe" suffix is left off even on Windows.
QString poppler_program(const std::optional<QString>& poppler_bin, const QString& name) {
#ifdef Q_OS_WIN
    const QString file = name + QStringLiteral(".exe");
#else
    const QString& file = name;
#endif
    return poppler_bin ? QDir(*poppler_bin).filePath(file) : name;
}

// Trimming before splitting keeps a trailing newline from making the last line empty: "Error
// A\nError B\n" gives "Error B". Output that holds nothing but white space gives an empty string.
QString last_line(const QByteArray& bytes) {
    const QStringList lines = split_lines(trim_ws(decode_bytes_fallback(bytes)));
    return lines.isEmpty() ? QString() : trim_ws(lines.last());
}

QString not_runnable_message(const QString& program, const QString& why) {
    return QStringLiteral(
               "无法运行 Poppler 的 %1：%2。OCR 需要 Poppler 与图像库：请安装 Poppler "
               "（Debian/Ubuntu：apt install poppler-utils），或设置环境变量 POPLER_BIN。")
        .arg(program, why);
}

// The page count for a run that ended with status 99: from pdftoppm's own complaint about
// the page range ("... can not be after the last page (N)."), else from pdfinfo.
std::optional<int> page_count(const QString& pdf_path, const std::optional<QString>& poppler_bin,
                              const QByteArray& std_err) {
    // For "can not be after the last page (12)." the capture is 12, which saves a second process.
    static const QRegularExpression range(QStringLiteral("last page \\((\\d+)\\)"));
    const QRegularExpressionMatch said = range.match(QString::fromUtf8(std_err));
    if (said.hasMatch()) return said.captured(1).toInt();
    // A failure of pdfinfo is swallowed here so that the caller reports pdftoppm's original
    // failure, not this secondary one.
    try {
        return pdf_page_count_by_poppler(pdf_path, poppler_bin);
    } catch (const Error&) {
        return std::nullopt;
    }
}

// A failed run of a Poppler program that opens the PDF, as a readable error.
[[noreturn]] void throw_open_failure(const QString& pdf_path, const QString& program,
                                     const ProcessResult& run, const QString& what) {
    const QString detail = last_line(run.std_err);
    // The exit code is read only after a normal end; a crashed run goes straight to the general
    // message below.
    if (!run.crashed && run.exit_code == kOpenFailed) {
        // Poppler reports a missing or wrong password with the same status as a damaged file, so
        // only the text of the message tells them apart.
        if (detail.contains(QStringLiteral("password"), Qt::CaseInsensitive)) {
            throw Error(pdf_password_message(pdf_path));
        }
        throw Error(QStringLiteral("Poppler 无法打开 PDF 文件 %1：%2")
                        .arg(QFileInfo(pdf_path).fileName(), detail));
    }
    if (!run.crashed && run.exit_code == kPermissionDenied) {
        throw Error(
            QStringLiteral("PDF 文件的权限不允许渲染：%1").arg(QFileInfo(pdf_path).fileName()));
    }
    const QString status = run.crashed ? QStringLiteral("crashed") : QString::number(run.exit_code);
    // The four values go into one arg() call, which replaces the markers in a single pass, so a
    // "%1" inside Poppler's own message stays as it is. Page 3 failing with status 99 reads
    // "pdftoppm 渲染第 3 页失败（code=99）" followed by the detail, if there is one.
    throw Error(QStringLiteral("%1 %2失败（code=%3）%4")
                    .arg(QFileInfo(program).fileName(), what, status,
                         detail.isEmpty() ? QString() : QStringLiteral("：") + detail));
}

}  // namespace

QStringList render_pdf_page_to_png(const QString& pdf_path, int dpi, int page,
                                   const QString& output_folder,
                                   const std::optional<QString>& poppler_bin) {
    check_pdf_file(pdf_path);
    const QString program = poppler_program(poppler_bin, QStringLiteral("pdftoppm"));
    // -singlefile writes exactly "<base>.png", without a page-number suffix to guess.
    const QString base = QDir(output_folder).filePath(QStringLiteral("page-%1").arg(page));
    // The same number for -f and -l limits the run to one page. The PDF path and the output base
    // are positional and follow the options.
    const QStringList args{QStringLiteral("-r"),
                           QString::number(dpi),
                           QStringLiteral("-f"),
                           QString::number(page),
                           QStringLiteral("-l"),
                           QString::number(page),
                           QStringLiteral("-png"),
                           QStringLiteral("-singlefile"),
                           pdf_path,
                           base};
    const ProcessResult run = run_process(program, args);
    // Must come before the tests of the exit code, which means nothing for a process that never
    // started.
    if (!run.started) throw Error(not_runnable_message(program, run.error));

    const QString image = base + QStringLiteral(".png");
    if (!run.crashed && run.exit_code == 0) {
        // Status 0 alone is not taken as success: the caller gets a path only if the file is
        // there.
        if (!QFileInfo::exists(image)) {
            throw Error(QStringLiteral("pdftoppm 未生成第 %1 页的图片").arg(page));
        }
        return {image};
    }
    if (!run.crashed && run.exit_code == kOtherError) {
        // A page range past the end is one of several failures that share this status.
        const std::optional<int> pages = page_count(pdf_path, poppler_bin, run.std_err);
        // Page 13 of a 12-page document returns an empty list, while status 99 on page 5 of 12 is
        // a real failure and falls through to the throw. An unknown page count is treated as a
        // failure too.
        if (pages && page > *pages) return {};
    }
    throw_open_failure(pdf_path, program, run, QStringLiteral("渲染第 %1 页").arg(page));
}

namespace {

// pdfinfo's report on the PDF, `args` before its path, and its page count ("Pages:"), 0 for a
// document without pages.
struct PdfInfo {
    QString report;
    int pages = 0;
};

// Throws unless pdfinfo succeeds and prints a page count; the one failure accepted as a result is
// that of a document without pages.
PdfInfo pdfinfo_report(const QString& pdf_path, const std::optional<QString>& poppler_bin,
                       const QStringList& args) {
    check_pdf_file(pdf_path);
    const QString program = poppler_program(poppler_bin, QStringLiteral("pdfinfo"));
    const ProcessResult run = run_process(program, args + QStringList{pdf_path});
    if (!run.started) throw Error(not_runnable_message(program, run.error));
    if (run.crashed || run.exit_code != 0) {
        // pdfinfo complains about the page range of a document without pages.
        static const QRegularExpression no_pages(QStringLiteral("last page \\(0\\)"));
        if (!run.crashed && run.exit_code == kOtherError &&
            no_pages.match(QString::fromUtf8(run.std_err)).hasMatch()) {
            // The default PdfInfo has an empty report and 0 pages, so the size query then returns
            // an empty list.
            return {};
        }
        throw_open_failure(pdf_path, program, run, QStringLiteral("读取页数"));
    }
    const QString report = QString::fromUtf8(run.std_out);
    // MultilineOption lets ^ and $ match at each line of the report, and the trailing \s* also
    // takes a carriage return before the line end.
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s*(\\d+)\\s*$"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = pages.match(report);
    if (!m.hasMatch()) {
        // A missing count must not become 0, since 0 already stands for a document without pages.
        throw Error(QStringLiteral("pdfinfo 未给出页数：%1").arg(QFileInfo(pdf_path).fileName()));
    }
    return {report, m.captured(1).toInt()};
}

}  // namespace

int pdf_page_count_by_poppler(const QString& pdf_path, const std::optional<QString>& poppler_bin) {
    return pdfinfo_report(pdf_path, poppler_bin, {}).pages;
}

QList<QSizeF> pdf_page_sizes_by_poppler(const QString& pdf_path,
                                        const std::optional<QString>& poppler_bin) {
    // A last page past the end is taken as the last page.
    const PdfInfo info =
        pdfinfo_report(pdf_path, poppler_bin,
                       {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                        QString::number(std::numeric_limits<int>::max())});
    // Entries start as default QSizeF values, which count as empty, so a page without a matching
    // line keeps its place in the list.
    QList<QSizeF> sizes(info.pages);
    // A line such as "Page    2 size: 595.28 x 841.89 pts" sets sizes[1]. The page number is
    // required, so the unnumbered "Page size:" line does not match.
    static const QRegularExpression size(
        QStringLiteral("^Page\\s+(\\d+) size:\\s*([0-9.]+) x ([0-9.]+) pts"),
        QRegularExpression::MultilineOption);
    for (auto it = size.globalMatch(info.report); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int number = m.captured(1).toInt();
        // Page numbers come from parsed text, so they are checked against the list before being
        // used as an index.
        if (number >= 1 && number <= sizes.size()) {
            sizes[number - 1] = QSizeF(m.captured(2).toDouble(), m.captured(3).toDouble());
        }
    }
    return sizes;
}

}  // namespace lx
