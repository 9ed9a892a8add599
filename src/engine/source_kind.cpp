#include "engine/source_kind.h"

#include "common/errors.h"
#include "common/file_names.h"
#include "formats/office/doc_sniff.h"
#include "tasks/file_expansion.h"

namespace lx {

namespace {

SourceInfo classify_doc(const QString& path) {
    DocKind kind = DocKind::NotDoc;
    try {
        kind = sniff_doc_file(path);
    } catch (const std::exception& e) {
        return {path, SourceKind::Unsupported, error_text(e)};
    }
    switch (kind) {
        case DocKind::Doc:
            return {path, SourceKind::Doc, {}};
        case DocKind::Docx:
            return {path, SourceKind::DisguisedDocx, {}};
        case DocKind::Rtf:
            return {path, SourceKind::DisguisedRtf, {}};
        case DocKind::Html:
            return {path, SourceKind::DisguisedHtml, {}};
        case DocKind::WordXml:
            return {path, SourceKind::DisguisedWordXml, {}};
        case DocKind::EncryptedDoc:
        case DocKind::Empty:
        case DocKind::NotDoc:
            break;
    }
    return {path, SourceKind::Unsupported, doc_kind_failure(kind)};
}

}  // namespace

SourceInfo classify_source(const QString& path) {
    const QString ext = extension_of(file_name_of(path));
    if (ext == QLatin1String(".pdf")) return {path, SourceKind::Pdf, {}};
    if (ext == QLatin1String(".docx")) return {path, SourceKind::Docx, {}};
    if (ext == QLatin1String(".txt")) return {path, SourceKind::Text, {}};
    if (ext == QLatin1String(".doc")) return classify_doc(path);
    if (!ext.isEmpty() && image_extensions().contains(ext)) return {path, SourceKind::Image, {}};
    return {path, SourceKind::Unsupported, {}};
}

QList<SourceInfo> classify_sources(const QStringList& paths) {
    QList<SourceInfo> out;
    out.reserve(paths.size());
    for (const QString& path : paths) out.append(classify_source(path));
    return out;
}

bool needs_doc_conversion(SourceKind kind) {
    return kind == SourceKind::Doc || kind == SourceKind::DisguisedRtf ||
           kind == SourceKind::DisguisedHtml || kind == SourceKind::DisguisedWordXml;
}

bool is_word_kind(SourceKind kind) {
    return kind == SourceKind::Docx || kind == SourceKind::DisguisedDocx ||
           needs_doc_conversion(kind);
}

QString disguised_format_name(SourceKind kind) {
    // The names are the content check's own.
    switch (kind) {
        case SourceKind::DisguisedDocx:
            return disguised_format_name(DocKind::Docx);
        case SourceKind::DisguisedRtf:
            return disguised_format_name(DocKind::Rtf);
        case SourceKind::DisguisedHtml:
            return disguised_format_name(DocKind::Html);
        case SourceKind::DisguisedWordXml:
            return disguised_format_name(DocKind::WordXml);
        default:
            break;
    }
    return QString();
}

std::optional<DocKind> doc_kind_of(SourceKind kind) {
    switch (kind) {
        case SourceKind::Doc:
            return DocKind::Doc;
        case SourceKind::DisguisedDocx:
            return DocKind::Docx;
        case SourceKind::DisguisedRtf:
            return DocKind::Rtf;
        case SourceKind::DisguisedHtml:
            return DocKind::Html;
        case SourceKind::DisguisedWordXml:
            return DocKind::WordXml;
        default:
            return std::nullopt;
    }
}

}  // namespace lx
