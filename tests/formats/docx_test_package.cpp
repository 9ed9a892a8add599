#include "docx_test_package.h"

#include "support/test_support.h"

namespace lx::test {

QByteArray package_rels(const QString& main_part) {
    return relationships(
        QStringLiteral(R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/)"
                       R"(officeDocument/2006/relationships/officeDocument" Target="%1"/>)")
            .arg(main_part));
}

QByteArray relationships(const QString& relationship_elements) {
    return (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                           R"(<Relationships xmlns="http://schemas.openxmlformats.org/)"
                           R"(package/2006/relationships">)") +
            relationship_elements + QStringLiteral("</Relationships>"))
        .toUtf8();
}

QByteArray document_with_body(const QString& body_xml) {
    return (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w=")") +
            QString::fromLatin1(kWordNsUri) + QStringLiteral(R"("><w:body>)") + body_xml +
            QStringLiteral("</w:body></w:document>"))
        .toUtf8();
}

void write_simple_docx(const QString& path, const QString& body_xml,
                       const std::vector<docx::ZipEntry>& extra) {
    std::vector<docx::ZipEntry> entries{
        {QStringLiteral("_rels/.rels"), package_rels(QStringLiteral("word/document.xml"))},
        {QStringLiteral("word/document.xml"), document_with_body(body_xml)}};
    entries.insert(entries.end(), extra.begin(), extra.end());
    write_package(path, entries);
}

void write_package(const QString& path, const std::vector<docx::ZipEntry>& entries) {
    write_file(path, docx::build_zip(entries));
}

}  // namespace lx::test
