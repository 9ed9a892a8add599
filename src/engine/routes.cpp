#include "engine/routes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <optional>

#include "common/errors.h"
#include "common/file_names.h"
#include "common/os_error_text.h"
#include "common/scratch_dir.h"
#include "common/text.h"
#include "common/text_detection.h"
#include "engine/output_files.h"
#include "engine/pdf_reading.h"
#include "formats/docx/docx.h"
#include "formats/office/doc_conversion.h"
#include "formats/office/office_session.h"
#include "formats/pdf/pdf_text_layers.h"
#include "formats/pdf/pdf_writer.h"
#include "formats/text/text_file.h"
#include "ocr/pdf_page_ocr.h"
#include "tasks/file_expansion.h"

namespace lx {

namespace {

// A Word file named .doc, before anything reads it: without a converter it fails with that
// message first, whatever it holds (unless it is a DOCX, read without one); one whose content
// cannot be converted fails with the planned reason; one in disguise is said to be what it is.
void check_doc_file(const RouteContext& ctx, const SourceFile& file) {
    if (file.kind != SourceKind::DisguisedDocx && !doc_conversion_available(ctx.office)) {
        return;  // the converter's own message follows
    }
    if (file.kind == SourceKind::Unsupported) throw Error(file.reason);
    const QString real = disguised_format_name(file.kind);
    if (!real.isEmpty()) {
        ctx.log(QStringLiteral("[INFO] %1 实为 %2 文件，按其实际格式转换").arg(file.shown, real));
    }
}

// The DOCX that Word or LibreOffice made from a DOC, removed (file, then its folder) when the
// route ends.
class TemporaryDocx {
public:
    // The content was checked when the batch was planned (SourceKind): not again here.
    TemporaryDocx(const RouteContext& ctx, const SourceFile& file)
        : path_(convert_doc_with_system_word(
              file.path,
              {.session = ctx.office, .stop = ctx.stop, .known = doc_kind_of(file.kind)})) {}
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

FileResult done(const QString& src, const QString& out, const QString& note = QString()) {
    FileResult r;
    r.source = src;
    r.outcome = FileOutcome::Done;
    r.output = out;
    r.note = note;
    return r;
}

FileResult skipped(const QString& src, const QString& why) {
    FileResult r;
    r.source = src;
    r.outcome = FileOutcome::Skipped;
    r.message = why;
    return r;
}

FileResult cut(const QString& src, const QString& partial, int pages_done, int page_count) {
    FileResult r;
    r.source = src;
    r.outcome = FileOutcome::Cut;
    r.output = partial;
    r.pages = page_count;
    r.pages_done = pages_done;
    r.message = QStringLiteral("已处理 %1/%2 页").arg(pages_done).arg(page_count);
    return r;
}

void extract_pictures(const RouteContext& ctx, const QString& name, const QString& docx,
                      const QString& out_dir, const QString& base) {
    try {
        // A folder of that name made by anyone else is left alone: the next number is taken.
        const QString folder =
            create_new_folder(out_dir, base + output_folder_names().pictures_suffix);
        const int count = extract_docx_images(docx, folder, ctx.stop);
        if (count == 0) {
            QDir().rmdir(folder);  // the empty folder this run made: no line may name it
            ctx.log(QStringLiteral("[INFO] %1 未找到图片").arg(name));
            return;
        }
        // One arg() call: a "%1" in a file name must not be substituted again.
        ctx.log(QStringLiteral("[INFO] %1 提取图片 %2 张 -> %3")
                    .arg(name, QString::number(count), escape_controls(folder)));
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
            const QString why =
                os_error_text(source.isOpen() ? target.errorString() : source.errorString());
            throw Error(
                QStringLiteral("无法复制 %1 到 %2：%3")
                    .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(temp), why));
        }
        // A short write (a full disk) is a failure even when the device sets no error.
        bool written = true;
        while (written && !source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            if (chunk.isEmpty() && source.error() != QFileDevice::NoError) break;
            written = target.write(chunk) == chunk.size();
        }
        written = written && target.flush();
        const QString write_error = target.errorString();
        target.close();
        written = written && target.error() == QFileDevice::NoError;
        if (source.error() != QFileDevice::NoError || !written) {
            QString why = write_error.isEmpty() ? target.errorString() : write_error;
            if (source.error() != QFileDevice::NoError) why = source.errorString();
            why = os_error_text(why);
            throw Error(
                QStringLiteral("无法复制 %1 到 %2：%3")
                    .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(temp), why));
        }
        if (keep_time) {
            QFile stamped(temp);
            if (stamped.open(QIODevice::ReadWrite)) {
                stamped.setFileTime(QFileInfo(from).lastModified(),
                                    QFileDevice::FileModificationTime);
            }
        }
    });
}

// Text saved as a new output of the given format. A PDF says how many characters no font of
// the machine could draw.
QString save_text_as(const RouteContext& ctx, const QString& name, const QString& ext_no_dot,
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
        ctx.log(
            QStringLiteral("[WARN] %1：%2 个字符无法显示").arg(name, QString::number(undrawable)));
    }
    return out;
}

// The text of a Word file, saying in the log what could not be read.
QString read_word_text(const RouteContext& ctx, const QString& name, const QString& docx) {
    const DocxContent content = read_docx_content(docx);
    if (content.only_objects_or_pictures) {
        ctx.log(QStringLiteral("[WARN] %1 没有可读取的文字（仅含嵌入对象或图片）").arg(name));
    }
    if (content.text_only_outside_body) {
        ctx.log(
            QStringLiteral("[WARN] %1 正文没有文字（页眉、页脚或批注中的文字不转换）").arg(name));
    }
    if (content.unknown_symbols > 0) {
        ctx.log(QStringLiteral("[WARN] %1 有 %2 个符号字符无法识别，已替换为 \uFFFD")
                    .arg(name, QString::number(content.unknown_symbols)));
    }
    return content.text;
}

// A text source in whatever encoding it is in; the log says when that was a guess, when
// none fitted and it was read as UTF-8, and what was damaged. Nothing when the file is no text
// at all (random bytes, a binary file named .txt): the file is then skipped.
const QString kNotText = QStringLiteral("不是文本（多为控制字符或无法解码的字节），未转换");

std::optional<QString> read_text(const RouteContext& ctx, const SourceFile& file) {
    TextEncoding encoding;
    QString text = read_text_source(file.path, &encoding);
    if (encoding.certainty == EncodingCertainty::NotText) return std::nullopt;
    const QString& name = file.shown;
    if (encoding.certainty == EncodingCertainty::Unknown) {
        ctx.log(QStringLiteral("[WARN] %1 编码无法识别，已按 UTF-8 读取").arg(file.shown));
    } else if (encoding.certainty == EncodingCertainty::Guessed) {
        ctx.log(
            QStringLiteral("[WARN] %1 编码不确定，已按 %2 读取").arg(file.shown, encoding.name));
    }
    if (encoding.replaced > 0) {
        ctx.log(QStringLiteral("[WARN] %1 有 %2 处不符合 %3 编码，已替换为 \uFFFD")
                    .arg(name, QString::number(encoding.replaced), encoding.name));
    }
    if (encoding.gb18030_lines > 0) {
        ctx.log(QStringLiteral("[WARN] %1 混用两种编码：%2 行按 GB18030 读取，其余按 UTF-8 读取")
                    .arg(name, QString::number(encoding.gb18030_lines)));
    }
    return text;
}

// What was read of a PDF saved as a new output: a DOCX gets the paragraphs and headings, the
// other formats the text line by line.
QString save_pdf_text_as(const RouteContext& ctx, const QString& name, const QString& ext_no_dot,
                         const QString& out_dir, const QString& base, const PdfTextResult& pdf) {
    if (ext_no_dot != QLatin1String("docx")) {
        return save_text_as(ctx, name, ext_no_dot, out_dir, base, pdf.text);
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
FileResult write_pdf_text(const RouteContext& ctx, const SourceFile& file,
                          const QString& ext_no_dot, const PdfTextResult& pdf) {
    const QString& src = file.path;
    const QString& out_dir = file.out_dir;
    const QString& base = file.base;
    if (!pdf.stopped) {
        FileResult r = done(src, save_pdf_text_as(ctx, file.shown, ext_no_dot, out_dir, base, pdf));
        r.pages = pdf.page_count;
        r.ocr_engine = pdf.ocr_engine;
        return r;
    }
    const QString partial = save_pdf_text_as(ctx, file.shown, ext_no_dot, out_dir,
                                             base + QStringLiteral("（未完成）"), pdf);
    if (ctx.on_cut) ctx.on_cut(pdf.pages_done, pdf.page_count);
    return cut(src, partial, pdf.pages_done, pdf.page_count);
}

// A PDF whose pages lack a text layer, or any PDF when OCR is forced, becomes a PDF that looks
// the same and holds Tesseract's invisible text over each page it read.
FileResult write_searchable_pdf(const RouteContext& ctx, const SourceFile& file) {
    const QString& src = file.path;
    const QString& out_dir = file.out_dir;
    const QString& base = file.base;
    const QString& name = file.shown;
    const PagesToOcr wanted = pages_without_text(ctx, src);
    if (!wanted.stopped && !wanted.all && wanted.numbers.isEmpty()) {
        return skipped(src, QStringLiteral("已是 PDF"));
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
        FileResult r =
            done(src, out, QStringLiteral("（可搜索 PDF，OCR %1 页）").arg(layers.size()));
        r.pages = std::max(ocr.page_count, wanted.page_count);
        r.ocr_engine = QStringLiteral("tesseract");
        return r;
    }
    // Pages before the first one OCR did not reach are done; so are the pages with text there.
    const int reached = ocr.done();
    const int page_count = std::max(ocr.page_count, wanted.page_count);
    const int pages_done = wanted.stopped ? 0
                           : wanted.all   ? reached
                                          : wanted.numbers.value(reached, page_count + 1) - 1;
    const QString partial =
        save_new_output(out_dir, base + QStringLiteral("（未完成）"), QStringLiteral("pdf"), write);
    if (ctx.on_cut) ctx.on_cut(pages_done, page_count);
    return cut(src, partial, pages_done, page_count);
}

}  // namespace

QString RouteContext::shown_name(const QString& path) const {
    return name_of ? name_of(path) : escape_controls(file_name_of(path));
}

SourceFile SourceFile::at(const SourceInfo& source, const QString& out_dir) {
    const QString name = file_name_of(source.path);
    return {source.path,        out_dir,     base_name_of(name),
            extension_of(name), source.kind, escape_controls(name),
            source.reason};
}

std::optional<OfficeTarget> office_target(SourceKind kind, Target target, bool keep_layout) {
    if (target == Target::Pdf && keep_layout && is_word_kind(kind)) return OfficeTarget::Pdf;
    if (needs_doc_conversion(kind)) return OfficeTarget::Docx;
    return std::nullopt;
}

FileResult convert_to_txt(const RouteContext& ctx, const SourceFile& file) {
    const QString& src = file.path;
    const QString& out_dir = file.out_dir;
    const QString& base = file.base;
    switch (file.kind) {
        case SourceKind::Text:
            return skipped(src, QStringLiteral("已是 TXT"));
        case SourceKind::Pdf:
            return write_pdf_text(ctx, file, QStringLiteral("txt"), acquire_pdf_text(ctx, src));
        case SourceKind::Image:
            break;
        case SourceKind::Unsupported:
            if (file.ext != QLatin1String(".doc")) break;
            [[fallthrough]];
        default: {
            auto convert = [&](const QString& docx) {
                const QString out = save_text_as(ctx, file.shown, QStringLiteral("txt"), out_dir,
                                                 base, read_word_text(ctx, file.shown, docx));
                if (ctx.extract_images) extract_pictures(ctx, file.shown, docx, out_dir, base);
                return done(src, out);
            };
            if (file.kind == SourceKind::Docx) return convert(src);
            check_doc_file(ctx, file);
            if (file.kind == SourceKind::DisguisedDocx) return convert(src);
            TemporaryDocx docx(ctx, file);
            return convert(docx.path());
        }
    }
    return skipped(src, QStringLiteral("不支持转 TXT"));
}

FileResult convert_to_docx(const RouteContext& ctx, const SourceFile& file) {
    const QString& src = file.path;
    const QString& out_dir = file.out_dir;
    const QString& base = file.base;
    switch (file.kind) {
        case SourceKind::Docx:
            return skipped(src, QStringLiteral("已是 DOCX"));
        case SourceKind::Text: {
            const std::optional<QString> text = read_text(ctx, file);
            if (!text) return skipped(src, kNotText);
            return done(
                src, save_text_as(ctx, file.shown, QStringLiteral("docx"), out_dir, base, *text));
        }
        case SourceKind::Pdf:
            return write_pdf_text(ctx, file, QStringLiteral("docx"),
                                  acquire_pdf_document(ctx, src));
        case SourceKind::Image:
            break;
        case SourceKind::Unsupported:
            if (file.ext != QLatin1String(".doc")) break;
            [[fallthrough]];
        default: {
            check_doc_file(ctx, file);
            if (file.kind == SourceKind::DisguisedDocx) {
                // The DOCX it is, under its right extension.
                return done(src, copy_as_output(src, out_dir, base, QStringLiteral("docx"), true),
                            QStringLiteral("（DOC->DOCX）"));
            }
            TemporaryDocx docx(ctx, file);
            return done(src,
                        copy_as_output(docx.path(), out_dir, base, QStringLiteral("docx"), true),
                        QStringLiteral("（DOC->DOCX）"));
        }
    }
    return skipped(src, QStringLiteral("不支持转 DOCX"));
}

FileResult convert_to_pdf(const RouteContext& ctx, const SourceFile& file) {
    const QString& src = file.path;
    const QString& out_dir = file.out_dir;
    const QString& base = file.base;
    const QString pdf = QStringLiteral("pdf");
    switch (file.kind) {
        case SourceKind::Pdf:
            return write_searchable_pdf(ctx, file);
        case SourceKind::Text: {
            const std::optional<QString> text = read_text(ctx, file);
            if (!text) return skipped(src, kNotText);
            return done(src, save_text_as(ctx, file.shown, pdf, out_dir, base, *text),
                        QStringLiteral("（文本渲染）"));
        }
        case SourceKind::Image:
            break;
        case SourceKind::Unsupported:
            if (file.ext != QLatin1String(".doc")) break;
            [[fallthrough]];
        default: {
            if (file.ext == QLatin1String(".doc")) {
                if (file.kind != SourceKind::DisguisedDocx &&
                    !doc_conversion_available(ctx.office)) {
                    throw Error(QStringLiteral(
                        "DOC 转 PDF 需要 Windows 系统、已安装的 Microsoft Word 及其 COM "
                        "自动化组件，或者已安装的 LibreOffice。"));
                }
                check_doc_file(ctx, file);
            }
            const std::optional<OfficeTarget> office =
                office_target(file.kind, Target::Pdf, ctx.keep_layout && ctx.office != nullptr);
            if (office == OfficeTarget::Pdf) {
                // LibreOffice's export: tables, pictures, headings and page setup as Word
                // shows them.
                QString exported;
                try {
                    exported = ctx.office->convert(src, OfficeTarget::Pdf, ctx.stop,
                                                   doc_kind_of(file.kind));
                } catch (const Stopped&) {
                    throw;
                } catch (const Error& e) {
                    // A DOCX that LibreOffice cannot lay out (in time) is still read by our own
                    // reader: its text is laid out instead, and the log says why.
                    if (file.kind != SourceKind::Docx && file.kind != SourceKind::DisguisedDocx) {
                        throw;
                    }
                    ctx.log(QStringLiteral("[WARN] %1 无法保留版式（%2），已改为文本渲染")
                                .arg(file.shown, e.message()));
                }
                if (!exported.isEmpty()) {
                    const auto cleanup =
                        qScopeGuard([&] { TemporaryDocx::remove_with_folder(exported); });
                    return done(src, copy_as_output(exported, out_dir, base, pdf, false),
                                QStringLiteral("（保留版式）"));
                }
            }
            QString text;
            if (office == OfficeTarget::Docx) {
                TemporaryDocx docx(ctx, file);
                text = read_word_text(ctx, file.shown, docx.path());
            } else {
                text = read_word_text(ctx, file.shown, src);
            }
            return done(src, save_text_as(ctx, file.shown, pdf, out_dir, base, text),
                        QStringLiteral("（文本渲染）"));
        }
    }
    return skipped(src, QStringLiteral("不支持转 PDF"));
}

FileResult convert_file(const RouteContext& ctx, Target target, const SourceFile& src) {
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
    } catch (const Stopped&) {
        FileResult r;
        r.source = src.path;
        r.outcome = FileOutcome::Cancelled;
        r.message = QStringLiteral("转换已取消，未保存输出");
        return r;
    }
}

}  // namespace lx
