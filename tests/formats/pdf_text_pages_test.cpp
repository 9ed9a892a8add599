// How the PDF text extractors run: stopping between pages, running on a worker thread while
// another thread extracts too, and keeping the libraries' own chatter off the terminal.
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "common/errors.h"
#include "formats/pdf/pdf_text.h"
#include "formats/pdf/pdf_text_pages.h"
#include "formats/pdf_extractors.h"
#include "support/test_support.h"

namespace lx {
namespace {

using test::corpus_path;
using test::data_path;

using test::Extractor;
using test::kExtractors;

TEST(PdfTextStop, FlagSetBeforeTheCallGivesEmptyText) {
    const QString pdf = data_path("pdf/three_pages.pdf");
    for (const Extractor& x : kExtractors) {
        SCOPED_TRACE(x.name);
        StopFlag stop;
        stop.set();
        std::vector<int> reached;
        const QStringList pages = x.pages(pdf, &stop, [&](int i) { reached.push_back(i); });
        EXPECT_TRUE(pages.isEmpty());
        // The flag is tested once, at the first page, and nothing goes on after it.
        EXPECT_EQ(reached, std::vector<int>{0});
        EXPECT_EQ(x.extract(pdf, &stop), "");
    }
}

// The flag is set while page `stop_at` (0-based) is being reached: the pages before it are
// returned, that page and the later ones are not.
TEST(PdfTextStop, StopDuringAPageReturnsThePagesBeforeIt) {
    const QString pdf = data_path("pdf/three_pages.pdf");
    for (const Extractor& x : kExtractors) {
        const QStringList all = x.pages(pdf, nullptr, {});
        ASSERT_EQ(all.size(), 3);
        for (int stop_at = 0; stop_at < 3; ++stop_at) {
            SCOPED_TRACE(
                QStringLiteral("%1 stop at page %2").arg(x.name).arg(stop_at + 1).toStdString());
            StopFlag stop;
            int last_reached = -1;
            const QStringList pages = x.pages(pdf, &stop, [&](int i) {
                last_reached = i;
                if (i == stop_at) stop.set();
            });
            EXPECT_EQ(pages, all.mid(0, stop_at));
            EXPECT_EQ(last_reached, stop_at);  // nothing after the stop
        }
    }
    // Stopped during page 2 of 3, the text is page 1's alone.
    for (const Extractor& x : kExtractors) {
        SCOPED_TRACE(x.name);
        StopFlag stop;
        const QStringList pages = x.pages(pdf, &stop, [&](int i) {
            if (i == 1) stop.set();
        });
        EXPECT_EQ(join_page_texts(pages).trimmed(), "Page one 第一页");
    }
}

// Both extractors on a worker thread while the main thread extracts the same files: every
// result equals the one-thread result and failures stay failures.
TEST(PdfTextThreads, WorkerAndMainThreadExtractTogether) {
    const QStringList files = {
        corpus_path("pdf/multicolumn.pdf"), corpus_path("pdf/pdflatex-4-pages.pdf"),
        data_path("pdf/blank_middle_page.pdf"), data_path("pdf/truncated.pdf")};
    struct Expected {
        QString text;
        bool fails = false;
    };
    auto run = [](const Extractor& x, const QString& pdf) {
        Expected e;
        try {
            e.text = x.extract(pdf, nullptr);
        } catch (const Error&) {
            e.fails = true;
        }
        return e;
    };
    std::vector<Expected> expected;
    for (const Extractor& x : kExtractors) {
        for (const QString& f : files) expected.push_back(run(x, f));
    }
    auto loop = [&](std::atomic<int>& mismatches) {
        for (int round = 0; round < 4; ++round) {
            std::size_t k = 0;
            for (const Extractor& x : kExtractors) {
                for (const QString& f : files) {
                    const Expected got = run(x, f);
                    if (got.fails != expected[k].fails || got.text != expected[k].text)
                        ++mismatches;
                    ++k;
                }
            }
        }
    };
    std::atomic<int> worker_mismatches{0};
    std::atomic<int> main_mismatches{0};
    std::thread worker([&] { loop(worker_mismatches); });
    loop(main_mismatches);
    worker.join();
    EXPECT_EQ(worker_mismatches.load(), 0);
    EXPECT_EQ(main_mismatches.load(), 0);
}

#ifndef _WIN32
// Poppler and MuPDF complain loudly about broken files; none of it may reach the terminal.
TEST(PdfTextQuiet, LibrariesPrintNothingToStderr) {
    QTemporaryDir tmp;
    const QString log = tmp.filePath("stderr.txt");
    QStringList files = {data_path("pdf/truncated.pdf"), data_path("pdf/broken_xref.pdf"),
                         data_path("pdf/user_password.pdf"), data_path("pdf/png_renamed.pdf")};
    const QDir corpus(corpus_path("pdf"));
    for (const QString& name : corpus.entryList({"*.pdf"}, QDir::Files))
        files << corpus.filePath(name);

    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    FILE* sink = std::fopen(QFile::encodeName(log).constData(), "w");
    ASSERT_NE(sink, nullptr);
    dup2(fileno(sink), STDERR_FILENO);
    for (const QString& f : files) {
        for (const Extractor& x : kExtractors) {
            try {
                x.extract(f, nullptr);
            } catch (const Error&) {
            }
        }
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(sink);
    EXPECT_EQ(test::read_file(log).toStdString(), "");
}
#endif

}  // namespace
}  // namespace lx
