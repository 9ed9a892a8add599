#pragma once

#include <QList>
#include <QString>
#include <type_traits>

#include "common/errors.h"
#include "common/page_texts.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace lx {

// The allocator contexts made from now on use; null for MuPDF's own (the default). A harness
// sets one to bound what one input may make MuPDF take.
void set_mupdf_allocator(const fz_alloc_context* alloc);

// A MuPDF context for one call on one thread. MuPDF's warning and error prints are
// silenced (the user sees our messages, never the terminal). Contexts share one process-wide
// set of locks, so independent contexts on different threads are safe together and a context
// can later be cloned for helper threads.
class MuPdfContext {
public:
    MuPdfContext();
    ~MuPdfContext();
    MuPdfContext(const MuPdfContext&) = delete;
    MuPdfContext& operator=(const MuPdfContext&) = delete;

    fz_context* get() const { return ctx_; }

private:
    fz_context* ctx_ = nullptr;
};

// A MuPDF failure: the readable message, and MuPDF's own words kept apart for callers that
// name the page themselves.
class MuPdfError : public Error {
public:
    MuPdfError(const QString& message, const QString& detail) : Error(message), detail_(detail) {}
    const QString& detail() const { return detail_; }

private:
    QString detail_;
};

// Throws lx::MuPdfError for a caught MuPDF error: `what` is the readable part ("无法读取第 3 页"),
// MuPDF's own message follows in brackets.
[[noreturn]] void throw_mupdf_error(const QString& what, int code, const char* message);

// Runs `fn(ctx)` inside fz_try and returns its result; a MuPDF error leaves as lx::Error once
// fz_try is over (never thrown or returned from inside it). `fn` may only call MuPDF and hold
// nothing with a destructor: a MuPDF error longjmps straight out of it.
template <typename T, typename Fn>
T mupdf_call(fz_context* ctx, const QString& what, Fn fn) {
    static_assert(std::is_trivially_destructible_v<T>, "a longjmp must not skip a destructor");
    // volatile: set between fz_try's setjmp and a possible longjmp.
    T volatile result{};
    volatile bool failed = false;
    volatile int code = 0;
    char message[256] = {};
    fz_try(ctx) {
        result = fn(ctx);
    }
    fz_catch(ctx) {
        code = fz_caught(ctx);
        failed = true;
        fz_strlcpy(message, fz_caught_message(ctx), sizeof message);
    }
    if (failed) throw_mupdf_error(what, code, message);
    return result;
}

// A loaded page, dropped with the object.
class MuPdfPage {
public:
    MuPdfPage(fz_context* ctx, fz_page* page) : ctx_(ctx), page_(page) {}
    ~MuPdfPage();
    MuPdfPage(MuPdfPage&& other) noexcept;
    MuPdfPage(const MuPdfPage&) = delete;
    MuPdfPage& operator=(const MuPdfPage&) = delete;
    MuPdfPage& operator=(MuPdfPage&&) = delete;

    fz_page* get() const { return page_; }

private:
    fz_context* ctx_;
    fz_page* page_;
};

// A PDF file opened with MuPDF, released with the object (also when an error passes).
// Opening refuses, with a readable lx::Error naming the file: a file that is not a PDF or is
// empty, a file damaged beyond repair (a repaired file without pages counts as damaged) and a
// file locked by a user password. A broken cross-reference table that MuPDF can rebuild is
// accepted, and so is a sound PDF without pages (page_count() 0): callers decide about that.
// A damaged page tree is rebuilt in memory (see mupdf_page_tree.h), so every page is reached
// once; entries of the tree that hold no page are listed by missing_pages().
class MuPdfDocument {
public:
    MuPdfDocument(const MuPdfContext& ctx, const QString& pdf_path);
    ~MuPdfDocument();
    MuPdfDocument(const MuPdfDocument&) = delete;
    MuPdfDocument& operator=(const MuPdfDocument&) = delete;

    // Pages that can be loaded, and their 1-based numbers in the document's page order (an
    // entry without a page still takes a number).
    int page_count() const { return static_cast<int>(page_numbers_.size()); }
    int page_number(int index) const { return page_numbers_.at(index); }
    // Page numbers of the tree holding no page, with the reason; none in a sound file.
    const QList<PageText>& missing_pages() const { return missing_; }
    // All page numbers of the document, loadable or not.
    int numbered_pages() const { return page_count() + static_cast<int>(missing_.size()); }
    // index counts from 0, up to page_count().
    MuPdfPage load_page(int index) const;

    fz_context* context() const { return ctx_; }
    fz_document* get() const { return doc_; }

private:
    void check_opened(pdf_document* pdf, const QString& pdf_path);

    fz_context* ctx_;
    fz_document* doc_ = nullptr;
    QList<int> page_numbers_;
    QList<PageText> missing_;
};

}  // namespace lx
