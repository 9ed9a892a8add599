#pragma once

#include <QString>

// What a file named .doc really holds, told from its first bytes rather than its name: files
// saved by web systems as "报告.doc" are often HTML, RTF or a DOCX, and some are not documents.
namespace lx {

enum class DocKind {
    Doc,           // a Word 97–2003 (or Word 6/95) file in an OLE2 compound file (stream
                   // names compared without case)
    EncryptedDoc,  // the same, protected by a password (or an encrypted DOCX in its OLE2 wrapper)
    Docx,          // a zip package with word/document.xml
    Rtf,           // "{\rtf"
    Html,          // "<html", "<head", "<body" or "<!DOCTYPE html", after a BOM (UTF-8 or
                   // UTF-16), white space, comments and an XML declaration
    WordXml,       // Word 2003 XML ("<?xml" with a w:wordDocument root)
    Empty,         // no bytes
    NotDoc,        // anything else, an OLE2 file of another program included
};

// The kind of the file at `path`. An lx::Error ("无法读取文件：…") when it cannot be read.
DocKind sniff_doc_file(const QString& path);

// The message a file of this kind fails with ("文件为空", "文档受密码保护", "不是有效的 DOC
// 文件"); empty for the kinds that can be converted.
QString doc_kind_failure(DocKind kind);

// The format a convertible file in disguise really is ("DOCX", "RTF", "HTML", "Word XML"), for
// the route's [INFO] line; empty for a real DOC and for the kinds that fail.
QString disguised_format_name(DocKind kind);

// sniff_doc_file, failing with doc_kind_failure's message for the kinds that cannot be
// converted.
DocKind convertible_doc_kind(const QString& path);

}  // namespace lx
