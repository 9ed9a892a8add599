#pragma once

#include <QString>
#include <type_traits>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace lx {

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

// Throws lx::Error for a caught MuPDF error: `what` is the readable part ("无法读取第 3 页"),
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
class MuPdfDocument {
public:
    MuPdfDocument(const MuPdfContext& ctx, const QString& pdf_path);
    ~MuPdfDocument();
    MuPdfDocument(const MuPdfDocument&) = delete;
    MuPdfDocument& operator=(const MuPdfDocument&) = delete;

    int page_count() const { return page_count_; }
    // index counts from 0.
    MuPdfPage load_page(int index) const;

    fz_context* context() const { return ctx_; }
    fz_document* get() const { return doc_; }

private:
    void check_opened(pdf_document* pdf, const QString& pdf_path);

    fz_context* ctx_;
    fz_document* doc_ = nullptr;
    int page_count_ = 0;
};

}  // namespace lx
