#include <gtest/gtest.h>
#include <zip.h>

#include <QFile>
#include <QtEndian>

#include "common/errors.h"
#include "docx_test_package.h"
#include "formats/docx/docx.h"
#include "formats/docx/part_names.h"
#include "formats/docx/xml_text.h"
#include "formats/docx/zip_package.h"
#include "support/test_support.h"

using namespace lx;

TEST(DocxPartNames, TargetsResolveAgainstTheSourceFolder) {
    struct Case {
        const char* source;
        const char* target;
        const char* part;
    };
    const Case cases[] = {
        {"/word/document.xml", "media/image1.png", "/word/media/image1.png"},
        {"/word/document.xml", "/media/a.png", "/media/a.png"},
        {"/word/document.xml", "../media/a.png", "/media/a.png"},
        {"/word/document.xml", "./media/./a.png", "/word/media/a.png"},
        {"/word/document.xml", "../../../../x.png", "/x.png"},
        {"/word/document.xml", "media\\b.png", "/word/media/b.png"},
        {"/word/document.xml", "media/a.png#frag", "/word/media/a.png"},
        {"/", "word/document.xml", "/word/document.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(docx::resolve_part_target(c.source, c.target), c.part);
    }
    EXPECT_EQ(docx::relationships_part_of("/word/document.xml"), "/word/_rels/document.xml.rels");
    EXPECT_EQ(docx::relationships_part_of("/"), "/_rels/.rels");
}

TEST(DocxPartNames, ExtensionComesFromTheLastSegmentOnly) {
    struct Case {
        const char* part;
        const char* ext;
    };
    const Case cases[] = {
        {"/word/media/image1.png", ".png"},
        {"/word/media/image1.JPEG", ".JPEG"},
        {"/word/media/image1", ""},
        {"/word/media/a.b/../../x", ""},
        {"/word/media.d/x", ""},
        {"/word/media/a.tar.gz", ".gz"},
        {"/word/media/a.p:n*g?", ".png"},
        {"/word/media/a.", ""},
        {"/word/media/a.b\\..\\x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        EXPECT_EQ(docx::safe_extension(c.part), c.ext);
    }
}

namespace {

// A source of n zero bytes, so that a huge part can be packed without holding it in memory.
struct Zeros {
    zip_uint64_t size;
    zip_uint64_t done = 0;
};

zip_int64_t zeros_callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* z = static_cast<Zeros*>(userdata);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            z->done = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const zip_uint64_t n = std::min(len, z->size - z->done);
            memset(data, 0, n);
            z->done += n;
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = z->size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return 2 * sizeof(int);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
    }
}

}  // namespace

TEST(DocxPackage, PartBeyondTheBoundFailsInsteadOfExhaustingMemory) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("bomb.docx");
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    const QByteArray rels = lx::test::package_rels("word/document.xml");
    zip_file_add(z, "_rels/.rels", zip_source_buffer(z, rels.constData(), rels.size(), 0), 0);
    Zeros zeros{docx::ZipPackage::kDefaultMaxPartSize + 1};
    zip_source_t* src = zip_source_function(z, zeros_callback, &zeros);
    ASSERT_GE(zip_file_add(z, "word/document.xml", src, 0), 0);
    ASSERT_EQ(zip_close(z), 0);
    ASSERT_LT(QFileInfo(path).size(), 2 << 20);  // a small file that unpacks past the bound

    try {
        read_docx_text(path);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("512 MiB")) << e.message().toStdString();
    }
}

TEST(DocxPackage, DeclaredSizeThatLiesIsStillBounded) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("liar.zip");
    const QByteArray big(64 * 1024, 'a');
    lx::test::write_package(path, {{"big.xml", big}});
    QByteArray bytes = lx::test::read_file(path);
    // Claim 100 bytes in the local header (offset 22) and the central directory entry (24).
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    qToLittleEndian<quint32>(100, bytes.data() + 22);
    qToLittleEndian<quint32>(100, bytes.data() + central + 24);
    lx::test::write_file(path, bytes);

    const docx::ZipPackage package(path, 1024);
    try {
        package.read_part("/big.xml");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("big.xml")) << e.message().toStdString();
    }
}

TEST(DocxPackage, XmlMayUnpackToAFewHundredTimesItsSizeAndLessWhenLarge) {
    const qint64 kib = 1024;
    const qint64 mib = 1024 * kib;
    struct Case {
        qint64 packed;
        qint64 bound;
    };
    const Case cases[] = {
        {1, 8 * mib},              // a small part is never refused for its ratio
        {20 * kib, 8 * mib},       // 8 MiB is 410 times 20 KiB
        {120 * kib, 24000 * kib},  // one paragraph repeated: 200 times
        {1100 * kib, 64 * mib},    // 200 MB of text in 1.1 MB: stops at 64 MiB
        {2 * mib, 100 * mib},      // past 64 MiB: 50 times
        {20 * mib, 1000 * mib},    // (the part bound of 512 MiB still applies)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        EXPECT_EQ(docx::ZipPackage::max_xml_size(c.packed), c.bound);
    }
}

TEST(DocxPackage, CompressionBombsAreRefusedBeforeTheirMemoryIsTaken) {
    // Each part unpacks to 9 MiB, past the size below which no ratio is checked.
    const qsizetype big = 9 << 20;
    const QByteArray w = QByteArray(lx::test::kWordNsUri);
    auto document = [&](const QByteArray& body) {
        return "<w:document xmlns:w=\"" + w + "\"><w:body>" + body + "</w:body></w:document>";
    };
    const QByteArray rels = lx::test::package_rels("word/document.xml");
    const QByteArray notes_rels = lx::test::relationships(
        R"(<Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
        R"(relationships/footnotes" Target="footnotes.xml"/>)");
    const QByteArray small = document("<w:p><w:r><w:t>ok</w:t></w:r></w:p>");
    struct Case {
        const char* name;
        std::vector<docx::ZipEntry> entries;
        const char* refused_part;  // null: the package reads
    };
    const Case cases[] = {
        {"empty paragraphs, a thousand to one",
         {{"_rels/.rels", rels},
          {"word/document.xml", document(QByteArray("<w:p/>").repeated(big / 6))}},
         "word/document.xml"},
        {"one run of 9 MiB of text",
         {{"_rels/.rels", rels},
          {"word/document.xml",
           document("<w:p><w:r><w:t>" + QByteArray(big, 'a') + "</w:t></w:r></w:p>")}},
         "word/document.xml"},
        {"a bomb in the notes, not in the body",
         {{"_rels/.rels", rels},
          {"word/document.xml", small},
          {"word/_rels/document.xml.rels", notes_rels},
          {"word/footnotes.xml",
           "<w:footnotes xmlns:w=\"" + w + "\">" + QByteArray(big, ' ') + "</w:footnotes>"}},
         "word/footnotes.xml"},
        {"a highly compressible part below the unchecked size reads",
         {{"_rels/.rels", rels},
          {"word/document.xml",
           document("<w:p><w:r><w:t>" + QByteArray(6 << 20, 'a') + "</w:t></w:r></w:p>")}},
         nullptr},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath("bomb.docx");
        lx::test::write_package(path, c.entries);
        if (c.refused_part == nullptr) {
            EXPECT_NO_THROW(read_docx_text(path));
            continue;
        }
        try {
            read_docx_text(path);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.refused_part)) &&
                        e.message().contains("200 倍") && !e.message().contains("已损坏"))
                << e.message().toStdString();
        }
    }

    // Sizes the package declares that lie: the ratio is kept while unpacking.
    const QString liar = tmp.filePath("liar.docx");
    lx::test::write_package(liar, {{"big.xml", QByteArray(big, 'a')}});
    QByteArray bytes = lx::test::read_file(liar);
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    qToLittleEndian<quint32>(100, bytes.data() + 22);
    qToLittleEndian<quint32>(100, bytes.data() + central + 24);
    lx::test::write_file(liar, bytes);
    try {
        docx::ZipPackage(liar).read_part("/big.xml");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("200 倍")) << e.message().toStdString();
    }

    // A picture costs only its own bytes: a blank one is saved whatever its ratio.
    const QString blank = tmp.filePath("blank.docx");
    lx::test::write_package(
        blank, {{"_rels/.rels", rels},
                {"word/document.xml", small},
                {"word/_rels/document.xml.rels",
                 lx::test::relationships(
                     R"(<Relationship Id="r1" Type="http://schemas.openxmlformats.org/)"
                     R"(officeDocument/2006/relationships/image" Target="media/blank.bmp"/>)")},
                {"word/media/blank.bmp", QByteArray(big, '\0')}});
    EXPECT_EQ(extract_docx_images(blank, tmp.filePath("pictures")), 1);
}

namespace {

void* refuse_allocation(size_t) {
    return nullptr;
}

}  // namespace

TEST(DocxPackage, RunningOutOfMemoryIsNotReportedAsDamage) {
    // pugixml reports a failed allocation as a parse status; it must leave as std::bad_alloc,
    // which the batch reports as "内存不足", never as a damaged file.
    const pugi::allocation_function allocate = pugi::get_memory_allocation_function();
    const pugi::deallocation_function deallocate = pugi::get_memory_deallocation_function();
    pugi::set_memory_management_functions(refuse_allocation, deallocate);
    pugi::xml_document doc;
    EXPECT_THROW(docx::load_xml_part(doc, QByteArray("<a>") + QByteArray(1 << 20, 'x') + "</a>",
                                     QStringLiteral("document.xml")),
                 std::bad_alloc);
    pugi::set_memory_management_functions(allocate, deallocate);
}

TEST(DocxPackage, PartNamesMatchIgnoringCaseAndPercentEncoding) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("names.zip");
    lx::test::write_package(path, {{"word/Media/Image 1.PNG", "p"}});
    const docx::ZipPackage package(path);
    EXPECT_EQ(package.read_part("/word/media/image%201.png"), "p");
    EXPECT_FALSE(package.has_part("/word/media/image2.png"));
}
