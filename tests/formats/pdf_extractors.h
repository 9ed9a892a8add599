#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "common/stop_flag.h"
#include "formats/pdf/pdf_text.h"
#include "formats/pdf/pdf_text_pages.h"

namespace lx::test {

// The two PDF text extractors, for tests that hold both to the same rule.
struct Extractor {
    const char* name;
    std::function<QString(const QString&, const StopFlag*)> extract;
    std::function<QStringList(const QString&, const StopFlag*, const PdfPageHook&)> pages;
};

inline const Extractor kExtractors[] = {
    {"layout", extract_pdf_text_by_layout,
     [](const QString& pdf, const StopFlag* stop, const PdfPageHook& hook) {
         return read_pdf_pages_by_layout(pdf, stop, hook).texts();
     }},
    {"mupdf", extract_pdf_text_by_mupdf,
     [](const QString& pdf, const StopFlag* stop, const PdfPageHook& hook) {
         return read_pdf_pages_by_mupdf(pdf, stop, hook).texts();
     }},
};

}  // namespace lx::test
