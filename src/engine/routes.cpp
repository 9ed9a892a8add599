#include "engine/routes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/errors.h"
#include "common/startup_values.h"
#include "common/text.h"
#include "engine/output_names.h"
#include "formats/docx.h"
#include "formats/pdf_text.h"
#include "formats/pdf_writer.h"
#include "formats/text_file.h"
#include "formats/word_automation.h"
#include "ocr/pdf_page_ocr.h"

namespace lx {

namespace {

const QString kDoc = QStringLiteral("doc");

// The DOCX that Word made from a DOC, removed (file, then its folder) when the route ends.
class TemporaryDocx {
public:
    explicit TemporaryDocx(const QString& doc_path)
        : path_(convert_doc_to_docx_via_word(doc_path)) {}
    ~TemporaryDocx() {
        if (!QFile::remove(path_)) return;
        QDir().rmdir(QFileInfo(path_).absolutePath());
    }
    TemporaryDocx(const TemporaryDocx&) = delete;
    TemporaryDocx& operator=(const TemporaryDocx&) = delete;
    const QString& path() const { return path_; }

private:
    QString path_;
};

QString ok_line(const QString& src, const QString& out, const QString& suffix = QString()) {
    return QStringLiteral("[OK] %1 -> %2%3").arg(file_name_of(src), file_name_of(out), suffix);
}

void extract_pictures(const RouteContext& ctx, const QString& src, const QString& docx,
                      const QString& out_dir, const QString& base) {
    const QString folder =
        QDir::toNativeSeparators(QDir(out_dir).filePath(base + QStringLiteral("_images")));
    try {
        const int count = extract_docx_images(docx, folder, ctx.stop_evt);
        // One arg() call: a "%1" in a file name must not be substituted again.
        ctx.log(QStringLiteral("[INFO] %1 提取图片 %2 张 -> %3")
                    .arg(file_name_of(src), QString::number(count), folder));
    } catch (const std::exception& e) {
        ctx.log(QStringLiteral("[WARN] 提取图片失败：%1").arg(error_text(e)));
    }
}

// Word's own file, with its bytes and its modification time; QFile::copy never replaces a
// file that appeared under the chosen name meanwhile.
void copy_with_time(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.copy(to)) {
        throw Error(QStringLiteral("无法复制 %1 到 %2：%3")
                        .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to),
                             source.errorString()));
    }
    QFile target(to);
    if (target.open(QIODevice::ReadWrite)) {
        target.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
    }
}

// A text source in whatever common encoding it is in; one that none fits is read as UTF-8 and
// the log says so.
QString read_text(const RouteContext& ctx, const QString& src) {
    bool recognised = true;
    QString text = read_text_source(src, &recognised);
    if (!recognised) {
        ctx.log(QStringLiteral("[WARN] %1 编码无法识别，已按 UTF-8 读取").arg(file_name_of(src)));
    }
    return text;
}

}  // namespace

void RouteContext::log(const QString& line) const {
    queue.put(WorkerMessage::log(line, kDoc));
}

QString acquire_pdf_text(const RouteContext& ctx, const QString& src, const QString& lang, int dpi,
                         bool force_ocr) {
    QString text;
    if (!force_ocr) {
        try {
            text = extract_pdf_text_by_layout(src, ctx.stop_evt);
        } catch (const std::exception&) {
            try {
                text = extract_pdf_text_by_mupdf(src, ctx.stop_evt);
            } catch (const std::exception&) {
                text.clear();
            }
        }
    }
    if (force_ocr || is_blank(text)) {
        try {
            text = ocr_pdf_by_mupdf(src, lang, dpi, ctx.stop_evt);
        } catch (const std::exception&) {
            text = ocr_pdf_by_poppler(src, lang, dpi, ctx.stop_evt);
        }
    }
    return text;
}

bool _convert_to_txt(const RouteContext& ctx, const QString& src, const QString& ext,
                     const QString& out_dir, const QString& base, const QString& lang, int dpi,
                     bool force_ocr, bool extract_imgs) {
    const QString out = unique_out_path(out_dir, base, QStringLiteral("txt"));
    if (ext == QLatin1String(".txt")) {
        ctx.log(QStringLiteral("[跳过] %1 已是 TXT").arg(file_name_of(src)));
        return false;
    }
    if (ext == QLatin1String(".docx") || ext == QLatin1String(".doc")) {
        auto convert = [&](const QString& docx) {
            write_text_file(out, read_docx_text(docx));
            ctx.log(ok_line(src, out));
            if (extract_imgs) extract_pictures(ctx, src, docx, out_dir, base);
        };
        if (ext == QLatin1String(".docx")) {
            convert(src);
        } else {
            TemporaryDocx docx(src);
            convert(docx.path());
        }
        return true;
    }
    if (ext == QLatin1String(".pdf")) {
        write_text_file(out, acquire_pdf_text(ctx, src, lang, dpi, force_ocr));
        ctx.log(ok_line(src, out));
        return true;
    }
    ctx.log(QStringLiteral("[跳过] %1 不支持转 TXT").arg(file_name_of(src)));
    return false;
}

bool _convert_to_docx(const RouteContext& ctx, const QString& src, const QString& ext,
                      const QString& out_dir, const QString& base, const QString& lang, int dpi,
                      bool force_ocr) {
    const QString out = unique_out_path(out_dir, base, QStringLiteral("docx"));
    if (ext == QLatin1String(".docx")) {
        ctx.log(QStringLiteral("[跳过] %1 已是 DOCX").arg(file_name_of(src)));
        return false;
    }
    if (ext == QLatin1String(".txt")) {
        write_docx_file(out, read_text(ctx, src));
        ctx.log(ok_line(src, out));
        return true;
    }
    if (ext == QLatin1String(".doc")) {
        TemporaryDocx docx(src);
        copy_with_time(docx.path(), out);
        ctx.log(ok_line(src, out, QStringLiteral("（DOC->DOCX）")));
        return true;
    }
    if (ext == QLatin1String(".pdf")) {
        write_docx_file(out, acquire_pdf_text(ctx, src, lang, dpi, force_ocr));
        ctx.log(ok_line(src, out));
        return true;
    }
    ctx.log(QStringLiteral("[跳过] %1 不支持转 DOCX").arg(file_name_of(src)));
    return false;
}

bool _convert_to_pdf(const RouteContext& ctx, const QString& src, const QString& ext,
                     const QString& out_dir, const QString& base) {
    const QString out = unique_out_path(out_dir, base, QStringLiteral("pdf"));
    const QString rendered = QStringLiteral("（文本渲染）");
    if (ext == QLatin1String(".pdf")) {
        ctx.log(QStringLiteral("[跳过] %1 已是 PDF").arg(file_name_of(src)));
        return false;
    }
    if (ext == QLatin1String(".txt")) {
        write_pdf_from_text(out, read_text(ctx, src));
    } else if (ext == QLatin1String(".docx")) {
        write_pdf_from_text(out, read_docx_text(src));
    } else if (ext == QLatin1String(".doc")) {
#ifndef Q_OS_WIN
        constexpr bool windows = false;
#else
        constexpr bool windows = true;
#endif
        if (!windows || !COM_AVAILABLE) {
            throw Error(QStringLiteral(
                "DOC 转 PDF 需要 Windows 系统、已安装的 Microsoft Word 及其 COM 自动化组件。"));
        }
        TemporaryDocx docx(src);
        write_pdf_from_text(out, read_docx_text(docx.path()));
    } else {
        ctx.log(QStringLiteral("[跳过] %1 不支持转 PDF").arg(file_name_of(src)));
        return false;
    }
    ctx.log(ok_line(src, out, rendered));
    return true;
}

}  // namespace lx
