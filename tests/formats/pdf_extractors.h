#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "common/stop_flag.h"
#include "formats/pdf/pdf_text_pages.h"

namespace lx::test {

// The two PDF page readers, their pages joined and one by one, for tests that hold both to the
// same rule.
struct Extractor {
    const char* name;
    std::function<QString(const QString&, const StopFlag*)> extract;
    std::function<QStringList(const QString&, const StopFlag*, const PdfPageHook&)> pages;
};

inline const Extractor kExtractors[] = {
    {"layout",
     [](const QString& pdf, const StopFlag* stop) {
         return read_pdf_pages_by_layout(pdf, stop).joined();
     },
     [](const QString& pdf, const StopFlag* stop, const PdfPageHook& hook) {
         // The reader returns a PageTexts, so a lambda takes its texts() to fit the QStringList
         // that `pages` returns.
         return read_pdf_pages_by_layout(pdf, stop, hook).texts();
     }},
    {"mupdf",
     [](const QString& pdf, const StopFlag* stop) {
         return read_pdf_pages_by_mupdf(pdf, stop).joined();
     },
     [](const QString& pdf, const StopFlag* stop, const PdfPageHook& hook) {
         return read_pdf_pages_by_mupdf(pdf, stop, hook).texts();
     }},
};

}  // namespace lx::test
