#include "engine/routes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <optional>

#include "common/errors.h"
#include "common/file_names.h"
#include "common/scratch_dir.h"
#include "common/text.h"
#include "common/text_detection.h"
#include "engine/output_files.h"
#include "engine/pdf_reading.h"
#include "formats/doc_conversion.h"
#include "formats/doc_sniff.h"
#include "formats/docx.h"
#include "formats/office_session.h"
#include "formats/pdf_text_layers.h"
#include "formats/pdf_writer.h"
#include "formats/text_file.h"
#include "ocr/pdf_page_ocr.h"

namespace lx {

namespace {

// A file's name as a log line shows it: control characters escaped.
QString shown_name(const QString& path) {
    return escape_controls(file_name_of(path));
}

// What a file named .doc really holds, checked before any converter sees it: its failure
// (empty, protected, not a Word file) fails the file; a DOCX, RTF or HTML in disguise is said
// and converted as what it is.
void check_doc_file(const RouteContext& ctx, const QString& src) {
    // Without a converter the file fails with that message first, whatever it holds.
    if (!doc_conversion_available(ctx.tools.soffice)) return;
    const DocKind kind = convertible_doc_kind(src);
    const QString real = disguised_format_name(kind);
    if (!real.isEmpty()) {
        ctx.log(
            QStringLiteral("[INFO] %1 实为 %2 文件，按其实际格式转换").arg(shown_name(src), real));
    }
}

// The DOCX that Word or LibreOffice made from a DOC, removed (file, then its folder) when the
// route ends.
class TemporaryDocx {
public:
    TemporaryDocx(const RouteContext& ctx, const QString& doc_path)
        : path_(convert_doc_to_docx(doc_path, ctx.tools.soffice, ctx.office, ctx.stop)) {}
    ~TemporaryDocx() { remove_with_folder(path_); }
    TemporaryDocx(const TemporaryDocx&) = delete;
    TemporaryDocx& operator=(const TemporaryDocx&) = delete;
    const QString& path() const { return path_; }

    static void remove_with_folder(const QString& path) {
        if (!QFile::remove(path)) return;
        QDir().rmdir(QFileInfo(path).absolutePath());
    }

private:
    QString path_;
};

QString ok_line(const QString& src, const QString& out, const QString& suffix = QString()) {
    return QStringLiteral("[OK] %1 -> %2%3").arg(shown_name(src), shown_name(out), suffix);
}

void extract_pictures(const RouteContext& ctx, const QString& src, const QString& docx,
                      const QString& out_dir, const QString& base) {
    try {
        // A folder of that name made by anyone else is left alone: the next number is taken.
        const QString folder = create_new_folder(out_dir, base + QStringLiteral("_images"));
        const int count = extract_docx_images(docx, folder, ctx.stop);
        if (count == 0) {
            QDir().rmdir(folder);  // the empty folder this run made: no line may name it
            ctx.log(QStringLiteral("[INFO] %1 未找到图片").arg(shown_name(src)));
            return;
        }
        // One arg() call: a "%1" in a file name must not be substituted again.
        ctx.log(QStringLiteral("[INFO] %1 提取图片 %2 张 -> %3")
                    .arg(shown_name(src), QString::number(count), escape_controls(folder)));
    } catch (const std::exception& e) {
        ctx.log(QStringLiteral("[WARN] 提取图片失败：%1").arg(escape_controls(error_text(e))));
    }
}

// A converter's own file, with its bytes (and, for Word's DOCX, its modification time), saved
// as a new output.
QString copy_as_output(const QString& from, const QString& out_dir, const QString& base,
                       const QString& ext_no_dot, bool keep_time) {
    return save_new_output(out_dir, base, ext_no_dot, [&](const QString& temp) {
        QFile source(from);
        QFile target(temp);
        if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)) {
            const QString why = source.isOpen() ? target.errorString() : source.errorString();
            throw Error(
                QStringLiteral("无法复制 %1 到 %2：%3")
                    .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(temp), why));
        }
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            if (chunk.isEmpty() && source.error() != QFileDevice::NoError) break;
            if (target.write(chunk) != chunk.size()) break;
        }
        target.flush();
        if (source.error() != QFileDevice::NoError || target.error() != QFileDevice::NoError) {
            const QString why = source.error() != QFileDevice::NoError ? source.errorString()
                                                                       : target.errorString();
            throw Error(
                QStringLiteral("无法复制 %1 到 %2：%3")
                    .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(temp), why));
        }
        if (keep_time) {
            target.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
        }
    });
}

// Text saved as a new output of the given format. A PDF says how many characters no font of
// the machine could draw.
QString save_text_as(const RouteContext& ctx, const QString& src, const QString& ext_no_dot,
                     const QString& out_dir, const QString& base, const QString& text) {
    qsizetype undrawable = 0;
    const QString out = save_new_output(out_dir, base, ext_no_dot, [&](const QString& temp) {
        if (ext_no_dot == QLatin1String("txt")) {
            write_text_file(temp, text);
        } else if (ext_no_dot == QLatin1String("docx")) {
            write_docx_file(temp, text);
        } else {
            undrawable = write_pdf_from_text(temp, text);
        }
    });
    if (undrawable > 0) {
        ctx.log(QStringLiteral("[WARN] %1：%2 个字符无法显示")
                    .arg(shown_name(src), QString::number(undrawable)));
    }
    return out;
}

// The text of a Word file, saying in the log what could not be read.
QString read_word_text(const RouteContext& ctx, const QString& src, const QString& docx) {
    const DocxContent content = read_docx_content(docx);
    if (content.only_objects_or_pictures) {
        ctx.log(QStringLiteral("[WARN] %1 没有可读取的文字（仅含嵌入对象或图片）")
                    .arg(shown_name(src)));
    }
    if (content.unknown_symbols > 0) {
        ctx.log(QStringLiteral("[WARN] %1 有 %2 个符号字符无法识别，已替换为 \uFFFD")
                    .arg(shown_name(src), QString::number(content.unknown_symbols)));
    }
    return content.text;
}

// A text source in whatever encoding it is in; the log says when that was a guess, or when
// none fitted and it was read as UTF-8.
QString read_text(const RouteContext& ctx, const QString& src) {
    TextEncoding encoding;
    QString text = read_text_source(src, &encoding);
    if (encoding.certainty == EncodingCertainty::Unknown) {
        ctx.log(QStringLiteral("[WARN] %1 编码无法识别，已按 UTF-8 读取").arg(shown_name(src)));
    } else if (encoding.certainty == EncodingCertainty::Guessed) {
        ctx.log(QStringLiteral("[WARN] %1 编码不确定，已按 %2 读取")
                    .arg(shown_name(src), encoding.name));
    }
    return text;
}

// What was read of a PDF saved as a new output: a DOCX gets the paragraphs and headings, the
// other formats the text line by line.
QString save_pdf_text_as(const RouteContext& ctx, const QString& src, const QString& ext_no_dot,
                         const QString& out_dir, const QString& base, const PdfTextResult& pdf) {
    if (ext_no_dot != QLatin1String("docx")) {
        return save_text_as(ctx, src, ext_no_dot, out_dir, base, pdf.text);
    }
    return save_new_output(out_dir, base, ext_no_dot, [&](const QString& temp) {
        if (pdf.rich) {
            write_docx_document(temp, *pdf.rich);
        } else {
            write_docx_paragraphs(temp, pdf.paragraphs);
        }
    });
}

// Writes what was read of a PDF: under the chosen name when the reading went to its end, and
// under "{base}（未完成）" when a stop cut it short, so a partial text never passes for the
// whole document.
RouteResult write_pdf_text(const RouteContext& ctx, const SourceFile& file,
                           const QString& ext_no_dot, const PdfTextResult& pdf) {
    const QString& src = file.path;
    const QString& out_dir = file.out_dir;
    const QString& base = file.base;
    if (!pdf.stopped) {
        const QString out = save_pdf_text_as(ctx, src, ext_no_dot, out_dir, base, pdf);
        ctx.log(ok_line(src, out));
        return RouteResult::Converted;
    }
    const QString partial =
        save_pdf_text_as(ctx, src, ext_no_dot, out_dir, base + QStringLiteral("（未完成）"), pdf);
    ctx.log(QStringLiteral("[停止] %1 -> %2：已处理 %3/%4 页")
                .arg(shown_name(src), shown_name(partial), QString::number(pdf.pages_done),
                     QString::number(pdf.page_count)));
    if (ctx.on_cut) ctx.on_cut(pdf.pages_done, pdf.page_count);
    return RouteResult::Stopped;
}

// A PDF whose pages lack a text layer, or any PDF when OCR is forced, becomes a PDF that looks
// the same and holds Tesseract's invisible text over each page it read.
RouteResult write_searchable_pdf(const RouteContext& ctx, const SourceFile& file) {
    const QString& src = file.path;
    const QString& out_dir = file.out_dir;
    const QString& base = file.base;
    const QString name = shown_name(src);
    const PagesToOcr wanted = pages_without_text(ctx, src);
    if (!wanted.stopped && !wanted.all && wanted.numbers.isEmpty()) {
        ctx.log(QStringLiteral("[跳过] %1 已是 PDF").arg(name));
        return RouteResult::Skipped;
    }

    ScratchDir layer_dir(QStringLiteral("lx_layers"));
    PageTexts ocr{{}, 0, wanted.stopped};
    if (!wanted.stopped) {
        ocr = ocr_pdf_pages(ctx, src, wanted.numbers, wanted.page_count, layer_dir.path());
        log_unreadable_pages(ctx, name, ocr);
    }
    QMap<int, QString> layers;
    for (const PageText& page : ocr.pages) {
        if (page.problem.isEmpty()) {
            layers.insert(page.number, text_layer_path(layer_dir.path(), page.number));
        }
    }
    const auto write = [&](const QString& temp) { write_pdf_with_text_layers(src, layers, temp); };
    if (!ocr.stopped) {
        if (wanted.all && is_blank(ocr.joined())) {
            ctx.log(QStringLiteral("[WARN] %1 未识别到文字").arg(name));
        }
        const QString out = save_new_output(out_dir, base, QStringLiteral("pdf"), write);
        ctx.log(ok_line(src, out, QStringLiteral("（可搜索 PDF，OCR %1 页）").arg(layers.size())));
        return RouteResult::Converted;
    }
    // Pages before the first one OCR did not reach are done; so are the pages with text there.
    const int reached = ocr.done();
    const int page_count = std::max(ocr.page_count, wanted.page_count);
    const int done = wanted.stopped ? 0
                     : wanted.all   ? reached
                                    : wanted.numbers.value(reached, page_count + 1) - 1;
    const QString partial =
        save_new_output(out_dir, base + QStringLiteral("（未完成）"), QStringLiteral("pdf"), write);
    ctx.log(
        QStringLiteral("[停止] %1 -> %2：已处理 %3/%4 页")
            .arg(name, shown_name(partial), QString::number(done), QString::number(page_count)));
    if (ctx.on_cut) ctx.on_cut(done, page_count);
    return RouteResult::Stopped;
}

}  // namespace

SourceFile SourceFile::at(const QString& path, const QString& out_dir) {
    const QString name = file_name_of(path);
    return {path, out_dir, base_name_of(name), extension_of(name)};
}

RouteResult convert_to_txt(const RouteContext& ctx, const SourceFile& file) {
    const QString& src = file.path;
    const QString& ext = file.ext;
    const QString& out_dir = file.out_dir;
    const QString& base = file.base;
    if (ext == QLatin1String(".txt")) {
        ctx.log(QStringLiteral("[跳过] %1 已是 TXT").arg(shown_name(src)));
        return RouteResult::Skipped;
    }
    if (ext == QLatin1String(".docx") || ext == QLatin1String(".doc")) {
        auto convert = [&](const QString& docx) {
            const QString out = save_text_as(ctx, src, QStringLiteral("txt"), out_dir, base,
                                             read_word_text(ctx, src, docx));
            ctx.log(ok_line(src, out));
            if (ctx.extract_images) extract_pictures(ctx, src, docx, out_dir, base);
        };
        if (ext == QLatin1String(".docx")) {
            convert(src);
        } else {
            check_doc_file(ctx, src);
            TemporaryDocx docx(ctx, src);
            convert(docx.path());
        }
        return RouteResult::Converted;
    }
    if (ext == QLatin1String(".pdf")) {
        return write_pdf_text(ctx, file, QStringLiteral("txt"), acquire_pdf_text(ctx, src));
    }
    ctx.log(QStringLiteral("[跳过] %1 不支持转 TXT").arg(shown_name(src)));
    return RouteResult::Skipped;
}

RouteResult convert_to_docx(const RouteContext& ctx, const SourceFile& file) {
    const QString& src = file.path;
    const QString& ext = file.ext;
    const QString& out_dir = file.out_dir;
    const QString& base = file.base;
    if (ext == QLatin1String(".docx")) {
        ctx.log(QStringLiteral("[跳过] %1 已是 DOCX").arg(shown_name(src)));
        return RouteResult::Skipped;
    }
    if (ext == QLatin1String(".txt")) {
        const QString out =
            save_text_as(ctx, src, QStringLiteral("docx"), out_dir, base, read_text(ctx, src));
        ctx.log(ok_line(src, out));
        return RouteResult::Converted;
    }
    if (ext == QLatin1String(".doc")) {
        check_doc_file(ctx, src);
        TemporaryDocx docx(ctx, src);
        const QString out =
            copy_as_output(docx.path(), out_dir, base, QStringLiteral("docx"), true);
        ctx.log(ok_line(src, out, QStringLiteral("（DOC->DOCX）")));
        return RouteResult::Converted;
    }
    if (ext == QLatin1String(".pdf")) {
        return write_pdf_text(ctx, file, QStringLiteral("docx"), acquire_pdf_document(ctx, src));
    }
    ctx.log(QStringLiteral("[跳过] %1 不支持转 DOCX").arg(shown_name(src)));
    return RouteResult::Skipped;
}

RouteResult convert_to_pdf(const RouteContext& ctx, const SourceFile& file) {
    const QString& src = file.path;
    const QString& ext = file.ext;
    const QString& out_dir = file.out_dir;
    const QString& base = file.base;
    const QString rendered = QStringLiteral("（文本渲染）");
    if (ext == QLatin1String(".pdf")) return write_searchable_pdf(ctx, file);
    const bool word = ext == QLatin1String(".docx") || ext == QLatin1String(".doc");
    if (word && ext == QLatin1String(".doc")) {
        if (!doc_conversion_available(ctx.tools.soffice)) {
            throw Error(
                QStringLiteral("DOC 转 PDF 需要 Windows 系统、已安装的 Microsoft Word 及其 COM "
                               "自动化组件，或者已安装的 LibreOffice。"));
        }
        check_doc_file(ctx, src);
    }
    if (word && ctx.keep_layout && ctx.office != nullptr) {
        // LibreOffice's export: tables, pictures, headings and page setup as Word shows them.
        const QString exported = ctx.office->convert(src, OfficeTarget::Pdf, ctx.stop);
        const auto cleanup = qScopeGuard([&] { TemporaryDocx::remove_with_folder(exported); });
        const QString out = copy_as_output(exported, out_dir, base, QStringLiteral("pdf"), false);
        ctx.log(ok_line(src, out, QStringLiteral("（保留版式）")));
        return RouteResult::Converted;
    }
    const QString pdf = QStringLiteral("pdf");
    QString out;
    if (ext == QLatin1String(".txt")) {
        out = save_text_as(ctx, src, pdf, out_dir, base, read_text(ctx, src));
    } else if (ext == QLatin1String(".docx")) {
        out = save_text_as(ctx, src, pdf, out_dir, base, read_word_text(ctx, src, src));
    } else if (ext == QLatin1String(".doc")) {
        TemporaryDocx docx(ctx, src);
        out = save_text_as(ctx, src, pdf, out_dir, base, read_word_text(ctx, src, docx.path()));
    } else {
        ctx.log(QStringLiteral("[跳过] %1 不支持转 PDF").arg(shown_name(src)));
        return RouteResult::Skipped;
    }
    ctx.log(ok_line(src, out, rendered));
    return RouteResult::Converted;
}

RouteResult convert_file(const RouteContext& ctx, Target target, const SourceFile& src) {
    try {
        switch (target) {
            case Target::Docx:
                return convert_to_docx(ctx, src);
            case Target::Pdf:
                return convert_to_pdf(ctx, src);
            case Target::Txt:
                break;
        }
        return convert_to_txt(ctx, src);
    } catch (const ConversionStopped&) {
        ctx.log(QStringLiteral("[停止] %1：转换已取消，未保存输出").arg(shown_name(src.path)));
        return RouteResult::Cancelled;
    }
}

}  // namespace lx
