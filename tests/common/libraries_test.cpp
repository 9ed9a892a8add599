// Each library the core is built on links and answers. Deeper tests live with the code that
// uses each one.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <zip.h>
#include <QDir>
#include <QTemporaryDir>

#include <pugixml.hpp>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "support/test_support.h"

extern "C" {
#include <mupdf/fitz.h>
}
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/goo/GooString.h>

using lx::test::corpus_path;

TEST(Libraries, MuPdfOpensAPdf) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    ASSERT_NE(ctx, nullptr);
    // Neither -1 nor the -2 set on an exception equals the expected 4, so a failed open shows in
    // the final check, which runs after the context is released.
    int pages = -1;
    fz_document* doc = nullptr;
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, corpus_path("pdf/pdflatex-4-pages.pdf").toUtf8().constData());
        pages = fz_count_pages(ctx, doc);
    }
    fz_always(ctx) {
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        pages = -2;
    }
    fz_drop_context(ctx);
    EXPECT_EQ(pages, 4);
}

TEST(Libraries, PopplerOpensAPdf) {
    // Poppler reads its global parameters while it opens a document. Declared before doc, this
    // object is also destroyed after it.
    GlobalParamsIniter initer(nullptr);
    PDFDoc doc(std::make_unique<GooString>(
        corpus_path("pdf/pdflatex-4-pages.pdf").toLocal8Bit().constData()));
    ASSERT_TRUE(doc.isOk());
    EXPECT_EQ(doc.getNumPages(), 4);
}

TEST(Libraries, LeptonicaReadsAPng) {
    // Width and height differ, so a swap of the two on the way through PNG would show.
    PIX* pix = pixCreate(7, 5, 8);
    l_uint8* data = nullptr;
    size_t size = 0;
    // Leptonica allocates the buffer and the caller owns it, hence the lept_free at the end, after
    // the decoded copy has been read.
    ASSERT_EQ(pixWriteMemPng(&data, &size, pix, 0.0f), 0);
    PIX* back = pixReadMemPng(data, size);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(pixGetWidth(back), 7);
    EXPECT_EQ(pixGetHeight(back), 5);
    pixDestroy(&back);
    pixDestroy(&pix);
    lept_free(data);
}

TEST(Libraries, QpdfWritesAPdfObject) {
    QPDF pdf;
    pdf.emptyPDF();
    // parse() gives a direct object; adding it to the document is what makes the returned handle
    // an indirect reference.
    auto font = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font >>"));
    EXPECT_TRUE(font.isIndirect());
    QPDFWriter w(pdf);
    // The output has to be chosen before write(), and the buffer can be fetched only after it.
    w.setOutputMemory();
    w.write();
    EXPECT_GT(w.getBufferSharedPointer()->getSize(), 0u);
}

TEST(Libraries, LibzipOpensAZip) {
    QTemporaryDir tmp;
    const QByteArray path = tmp.filePath("a.zip").toUtf8();
    int err = 0;
    zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    // The last argument of zip_source_buffer is 0, so libzip does not take over this memory. It
    // reads the bytes as late as zip_close, so they must live until then.
    static const char kText[] = "hello";
    zip_source_t* src = zip_source_buffer(z, kText, 5, 0);
    ASSERT_GE(zip_file_add(z, "a.txt", src, ZIP_FL_ENC_UTF_8), 0);
    // Closing is what writes the archive to disk; the handle is gone afterwards, so the file is
    // opened again to read it back.
    ASSERT_EQ(zip_close(z), 0);
    z = zip_open(path.constData(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(zip_get_num_entries(z, 0), 1);
    zip_discard(z);
}

TEST(Libraries, PugixmlParsesXml) {
    pugi::xml_document doc;
    // pugixml does not resolve namespaces: "w:p" is matched as a plain name, prefix included. No
    // trimming flag is set, so the spaces around "a" must survive.
    ASSERT_TRUE(doc.load_string("<w:p xmlns:w='x'><w:t> a </w:t></w:p>",
                                pugi::parse_default | pugi::parse_ws_pcdata_single));
    EXPECT_STREQ(doc.child("w:p").child("w:t").text().get(), " a ");
}
