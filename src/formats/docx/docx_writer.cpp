// write_docx_file: one paragraph per line, saved beside the output and renamed over it.
#include "formats/docx.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <system_error>

#include "common/errors.h"
#include "common/text.h"
#include "formats/docx/default_style.h"
#include "formats/docx/docx_document.h"
#include "formats/output_folder.h"

namespace lx {

namespace {

std::filesystem::path fs_path(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

}  // namespace

void write_docx_file(const QString& path, const QString& text) {
    make_parent_folder(path);

    docx::DocxDocument document;
    _apply_docx_default_style(document);
    if (text.isEmpty()) {
        document.append_paragraph(QStringLiteral("（未提取到文字）"));
    } else {
        for (const QString& line : split_lines(text)) document.append_paragraph(line);
    }

    // "报告.docx" is saved as "报告.docx.tmp" in the same folder, so the rename below stays on
    // one file system and replaces the output in one step.
    const QString temp_path = path + QStringLiteral(".tmp");
    QFile::remove(temp_path);  // a leftover of an earlier failed write; failure is harmless here
    document.save(temp_path);

    std::error_code ec;
    std::filesystem::rename(fs_path(temp_path), fs_path(path), ec);
    if (ec) {
        throw Error(QStringLiteral("无法保存文件：%1（%2）")
                        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(ec.message())));
    }
}

}  // namespace lx
