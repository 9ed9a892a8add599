/*
 * Screens a path before PDF parsing and words the errors for it. The check moves from file system
 * state to content: existence, folder, opening, emptiness, then the marker search, and the first
 * failure throws. Signatures are consulted only once the marker is missing, so they shape the
 * message and never the verdict. The message helpers keep no state and can be called on their own.
 */
#include "formats/pdf/pdf_file_check.h"

#include <QFile>
#include <QFileInfo>

#include "common/errors.h"

namespace lx {

namespace {

// Readers accept the header anywhere in the first 1024 bytes (some files start with junk).
constexpr qint64 kHeaderWindow = 1024;

struct Signature {
    // Binary magics pass an explicit length because the TIFF ones contain a NUL, where a plain C
    // string would end.
    QByteArray magic;
    const char* what;
};

// What a file that is not a PDF most likely is, judged by its first bytes.
QString guess_kind(const QByteArray& head) {
    static const Signature kSignatures[] = {
        {QByteArray("\x89PNG\r\n\x1a\n", 8), "PNG 图片"},
        {QByteArray("\xff\xd8\xff", 3), "JPEG 图片"},
        {QByteArray("GIF8"), "GIF 图片"},
        {QByteArray("BM"), "BMP 图片"},
        {QByteArray("II*\0", 4), "TIFF 图片"},
        {QByteArray("MM\0*", 4), "TIFF 图片"},
        {QByteArray("PK\x03\x04", 4), "ZIP 压缩包（例如 DOCX 文档）"},
        {QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8), "旧版 Office 文档（例如 DOC）"},
        {QByteArray("{\\rtf"), "RTF 文档"},
    };
    for (const Signature& s : kSignatures) {
        if (head.startsWith(s.magic)) return QString::fromUtf8(s.what);
    }
    // RIFF is a shared container: bytes 4 to 7 hold a size, so the format name is compared at
    // offset 8.
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return QStringLiteral("WebP 图片");
    return {};
}

}  // namespace

void check_pdf_file(const QString& pdf_path) {
    // Throws on every call, so the checks below need no return after it.
    const auto fail = [&pdf_path](const QString& problem) {
        throw Error(pdf_file_message(problem, pdf_path));
    };
    const QFileInfo info(pdf_path);
    if (!info.exists()) fail(QStringLiteral("文件不存在"));
    if (info.isDir()) fail(QStringLiteral("这是一个文件夹，不是 PDF 文件"));
    QFile file(pdf_path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("无法读取文件（%1）").arg(file.errorString()));
    }
    const QByteArray head = file.read(kHeaderWindow);
    if (head.isEmpty()) fail(QStringLiteral("文件是空的（0 字节），不是有效的 PDF 文件"));
    // All five marker bytes must fall inside the window, so the last accepted start is offset 1019
    // (1024 - 5).
    if (head.contains("%PDF-")) return;

    const QString kind = guess_kind(head);
    if (!kind.isEmpty()) fail(QStringLiteral("不是 PDF 文件：文件内容是%1").arg(kind));
    fail(QStringLiteral("不是 PDF 文件：文件开头没有 PDF 标记（%PDF-）"));
}

QString pdf_file_message(const QString& problem, const QString& pdf_path) {
    // The two-argument arg() substitutes in one pass, so a "%1" within the problem or file name
    // stays literal.
    return QStringLiteral("%1：%2").arg(problem, QFileInfo(pdf_path).fileName());
}

QString pdf_password_message(const QString& pdf_path) {
    return pdf_file_message(QStringLiteral("PDF 文件有密码保护（需要打开密码），无法读取"),
                            pdf_path);
}

}  // namespace lx
