// Crafted DOCX bodies that once hung or exhausted the reader. Inputs are generated here.
#include <gtest/gtest.h>

#include <QByteArray>

#include "docx_test_package.h"
#include "formats/docx/body_text.h"

using namespace lx;

TEST(CraftedDocx, ManyNamespaceDeclarationsAboveManyParagraphsReadInLinearTime) {
    // The root declares 200,000 prefixes and the body holds 20,000 paragraphs, some declaring
    // prefixes of their own: a lookup that scans every declaration per element takes hours.
    constexpr int kPrefixes = 200000;
    constexpr int kParagraphs = 20000;
    QByteArray xml = "<w:document xmlns:w=\"";
    xml += lx::test::kWordNsUri;
    xml += '"';
    for (int i = 0; i < kPrefixes; ++i) xml += " xmlns:p" + QByteArray::number(i) + "=\"urn:x\"";
    xml += "><w:body>";
    for (int i = 0; i < kParagraphs; ++i) {
        xml += i % 100 == 0 ? "<w:p xmlns:q=\"urn:y\" xmlns:p7=\"urn:z\">" : "<w:p>";
        xml += "<w:r><w:t>" + QByteArray::number(i) + "</w:t></w:r></w:p>";
    }
    xml += "</w:body></w:document>";

    const QStringList paragraphs = docx::body_paragraph_texts(xml, QStringLiteral("document"));
    ASSERT_EQ(paragraphs.size(), kParagraphs);
    EXPECT_EQ(paragraphs.front(), QStringLiteral("0"));
    EXPECT_EQ(paragraphs.back(), QString::number(kParagraphs - 1));
}

TEST(CraftedDocx, LongTagsCommentsAndTextReadInLinearTime) {
    // A start tag, a comment, a CDATA section and a run of text of 24 MiB each arrive in
    // pieces of 64 KiB: scanning what is there again on every piece takes hours.
    constexpr qsizetype kLong = qsizetype(24) << 20;
    const QByteArray filler(kLong, 'x');
    QByteArray xml = "<w:document xmlns:w=\"";
    xml += lx::test::kWordNsUri;
    xml += "\" a=\"" + filler + "\"><w:body><!--" + filler + "--><w:p><w:r><w:t><![CDATA[" +
           filler + "]]></w:t></w:r></w:p><w:p><w:r><w:t>" + filler +
           "</w:t></w:r></w:p><w:p><w:r><w:t>end</w:t></w:r></w:p></w:body></w:document>";
    const QStringList paragraphs = docx::body_paragraph_texts(xml, QStringLiteral("document"));
    ASSERT_EQ(paragraphs.size(), 3);
    EXPECT_EQ(paragraphs[0].size(), kLong);
    EXPECT_EQ(paragraphs[2], QStringLiteral("end"));
}
