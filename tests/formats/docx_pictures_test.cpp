#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>

#include "common/errors.h"
#include "docx_test_package.h"
#include "formats/docx/docx.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::corpus_path;
using lx::test::data_path;
using lx::test::read_file;
using lx::test::write_file;

namespace {

QStringList files_in(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Every file under a folder, relative to it.
QStringList tree(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) out.append(QDir(dir).relativeFilePath(it.next()));
    out.sort();
    return out;
}

}  // namespace

TEST(DocxPictures, SavesEmbeddedPicturesUnchangedAndSkipsLinkedOnes) {
    QTemporaryDir tmp;
    const QString out = tmp.filePath("rich_images");
    // rich.docx lists a PNG, a JPEG and a linked picture, with a hyperlink in between.
    EXPECT_EQ(extract_docx_images(data_path("docx/rich.docx"), out), 2);
    EXPECT_EQ(files_in(out), (QStringList{"image_1.png", "image_2.jpeg"}));
    EXPECT_EQ(read_file(out + "/image_1.png"), read_file(data_path("docx/red.png")));
    EXPECT_EQ(read_file(out + "/image_2.jpeg"), read_file(data_path("docx/blue.jpg")));

    // A second run into the same folder replaces the files.
    write_file(out + "/image_1.png", "older and longer content than the picture itself......");
    EXPECT_EQ(extract_docx_images(data_path("docx/rich.docx"), out), 2);
    EXPECT_EQ(read_file(out + "/image_1.png"), read_file(data_path("docx/red.png")));
}

TEST(DocxPictures, WordFilesOfTheCorpus) {
    struct Case {
        const char* name;
        QStringList files;
    };
    const Case cases[] = {
        {"having-images.docx", {"image_1.png", "image_2.png", "image_3.png"}},
        // Two of its four pictures are linked to files on the author's disk.
        {"shp-inline-shape-access.docx", {"image_1.png", "image_2.jpeg"}},
        {"test.docx", {}},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = tmp.filePath(c.name);
        EXPECT_EQ(extract_docx_images(corpus_path(QStringLiteral("docx/") + c.name), out),
                  c.files.size());
        EXPECT_EQ(files_in(out), c.files);
        for (const QString& f : c.files) {
            const QByteArray head = read_file(out + "/" + f).left(4);
            EXPECT_TRUE(head == "\x89PNG" || head.startsWith("\xFF\xD8")) << f.toStdString();
        }
    }
}

// The folder appears with the first picture: none for a document without pictures, nor when a
// stop came before the first one.
TEST(DocxPictures, NoPicturesOrStoppedCreatesNoFolder) {
    QTemporaryDir tmp;
    EXPECT_EQ(extract_docx_images(data_path("docx/paragraphs.docx"), tmp.filePath("a/b")), 0);
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("a")));

    StopFlag stop;
    stop.set();
    EXPECT_EQ(extract_docx_images(data_path("docx/rich.docx"), tmp.filePath("stopped"), &stop), 0);
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("stopped")));
}

TEST(DocxPictures, FileThatCannotBeOpenedCreatesNoFolder) {
    QTemporaryDir tmp;
    write_file(tmp.filePath("bad.docx"), "not a package");
    for (const QString& source : {tmp.filePath("bad.docx"), tmp.filePath("missing.docx")}) {
        SCOPED_TRACE(source.toStdString());
        EXPECT_THROW(extract_docx_images(source, tmp.filePath("pics")), Error);
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("pics")));
    }
}

TEST(DocxPictures, TargetsResolveAndCraftedNamesStayInTheFolder) {
    const QString image =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
    auto rel = [&](const char* id, const QString& target, const char* extra = "") {
        return QStringLiteral(R"(<Relationship Id="%1" Type="%2" Target="%3"%4/>)")
            .arg(id, image, target, extra);
    };
    const QString rels =
        rel("rId1", "../media/a.png") + rel("rId2", "/word/media/b.JPG") +
        rel("rId3", "media/a.b/../../x") + rel("rId4", "media/odd.p:n*g") +
        rel("rId5", "https://example.org/linked.png", R"( TargetMode="External")") +
        R"(<Relationship Id="rId6" Type="http://schemas.openxmlformats.org/officeDocument/)"
        R"(2006/relationships/styles" Target="styles.xml"/>)" +
        rel("rId7", "..\\..\\..\\..\\evil.png");
    QTemporaryDir tmp;
    const QString docx = tmp.filePath("in/crafted.docx");
    lx::test::write_package(docx, {{"_rels/.rels", lx::test::package_rels("content/main.xml")},
                                   {"content/main.xml", lx::test::document_with_body("")},
                                   {"content/_rels/main.xml.rels", lx::test::relationships(rels)},
                                   {"media/a.png", "A"},
                                   {"word/media/b.jpg", "B"},
                                   {"content/x", "X"},
                                   {"content/media/odd.p:n*g", "O"},
                                   {"evil.png", "E"}});
    const QString out = tmp.filePath("out/pics");
    EXPECT_EQ(extract_docx_images(docx, out), 5);
    EXPECT_EQ(files_in(out),
              (QStringList{"image_1.png", "image_2.JPG", "image_3", "image_4.png", "image_5.png"}));
    const char* bytes[] = {"A", "B", "X", "O", "E"};
    const QStringList names = files_in(out);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(read_file(out + "/" + names[i]), bytes[i]);
    // Nothing was written anywhere else.
    EXPECT_EQ(tree(tmp.path()),
              (QStringList{"in/crafted.docx", "out/pics/image_1.png", "out/pics/image_2.JPG",
                           "out/pics/image_3", "out/pics/image_4.png", "out/pics/image_5.png"}));
}

TEST(DocxPictures, MissingPicturePartFailsAndKeepsEarlierPictures) {
    const QString image =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
    QTemporaryDir tmp;
    const QString docx = tmp.filePath("dangling.docx");
    lx::test::write_simple_docx(
        docx, "",
        {{"word/_rels/document.xml.rels",
          lx::test::relationships(
              QStringLiteral(R"(<Relationship Id="rId1" Type="%1" Target="media/1.png"/>)"
                             R"(<Relationship Id="rId2" Type="%1" Target="media/gone.png"/>)")
                  .arg(image))},
         {"word/media/1.png", "1"}});
    const QString out = tmp.filePath("pics");
    try {
        extract_docx_images(docx, out);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("word/media/gone.png")) << e.message().toStdString();
    }
    EXPECT_EQ(files_in(out), QStringList{"image_1.png"});
}
