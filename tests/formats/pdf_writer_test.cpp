// The writing chain: the standard-font writer first, the embedding writer when it fails.
#include "formats/pdf_writer.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <thread>

#include "common/errors.h"
#include "formats/pdf_probe.h"
#include "formats/pdf_writer_cid.h"
#include "formats/pdf_writer_qt.h"
#include "support/test_support.h"

namespace lx {
namespace {

using test::pdf_fonts;
using test::pdf_page_count;
using test::pdf_text;
using test::without_space;

const QString kText = QStringLiteral("标题 Title\n\n正文第一段，含 English words。\n");

TEST(PdfWriter, UsesTheStandardCjkFontAndCreatesMissingFolders) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("新建/子目录/结果.pdf"));
    write_pdf_from_text(path, kText);
    EXPECT_EQ(without_space(pdf_text(path)), without_space(kText));
    const auto fonts = pdf_fonts(path);
    ASSERT_EQ(fonts.size(), 1);
    EXPECT_EQ(fonts[0].name, QStringLiteral("STSong-Light"));
    EXPECT_FALSE(fonts[0].embedded);
}

TEST(PdfWriter, TheEmbeddingWriterTakesOverWhenTheFirstCannotWrite) {
    // The output name is a link into a folder that does not exist: the first writer cannot
    // open it, while the second writes beside it and renames over the link.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone/target.pdf")), path));
    EXPECT_THROW(write_pdf_cid(path, kText), std::exception);

    write_pdf_from_text(path, kText);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(without_space(pdf_text(path)), without_space(kText));
    const auto fonts = pdf_fonts(path);
    ASSERT_FALSE(fonts.isEmpty());
    EXPECT_TRUE(fonts[0].embedded);
    EXPECT_LT(QFileInfo(path).size(), 100 * 1024);  // a subset, not the 17 MB font file
    EXPECT_TRUE(fonts[0].type.contains(QStringLiteral("TrueType")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("out.pdf")});
}

TEST(PdfWriter, BothWritersRunOnAWorkerThread) {
    // Batches write from their worker thread, never from the GUI thread.
    QTemporaryDir dir;
    const QString cid = dir.filePath(QStringLiteral("cid.pdf"));
    const QString qt = dir.filePath(QStringLiteral("qt.pdf"));
    std::thread worker([&] {
        write_pdf_cid(cid, kText);
        write_pdf_qt(qt, kText);
    });
    worker.join();
    EXPECT_EQ(without_space(pdf_text(cid)), without_space(kText));
    EXPECT_EQ(without_space(pdf_text(qt)), without_space(kText));
}

TEST(PdfWriter, WhenBothWritersFailTheSecondOnesErrorLeaves) {
    QTemporaryDir dir;
    test::write_file(dir.filePath("plain"), "a file, not a folder");
    const QString path = dir.filePath(QStringLiteral("plain/out.pdf"));
    try {
        write_pdf_from_text(path, kText);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(dir.filePath("plain"))) << e.what();
    }
}

TEST(PdfWriter, AnEmptyTextGivesOneBlankA4PageFromEveryWriter) {
    const std::pair<const char*, std::function<void(const QString&)>> writers[] = {
        {"chain", [](const QString& p) { write_pdf_from_text(p, QString()); }},
        {"standard font", [](const QString& p) { write_pdf_cid(p, QString()); }},
        {"embedded font", [](const QString& p) { write_pdf_qt(p, QString()); }},
        {"blank lines only", [](const QString& p) { write_pdf_cid(p, QStringLiteral("\n \n")); }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.pdf"));
        write(path);
        EXPECT_EQ(pdf_page_count(path), 1);
        EXPECT_TRUE(test::pdf_page_size(path).contains(QStringLiteral("(A4)")));
        EXPECT_TRUE(without_space(pdf_text(path)).isEmpty());
    }
}

}  // namespace
}  // namespace lx
