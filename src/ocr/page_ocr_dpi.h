#pragma once

#include <QList>
#include <QMap>
#include <QSizeF>
#include <QString>

namespace lx {

// Pages whose longest side is rendered with fewer pixels than this lose small words.
constexpr int kOcrTargetLongSide = 2000;
// The finest resolution a page is raised to for OCR.
constexpr int kOcrMaxRaisedDpi = 1200;

// The resolution a page is rendered at for OCR: the DPI setting, raised for a small page
// (`long_side_pt` points) to what gives its longest side about kOcrTargetLongSide pixels,
// but not past the finest image it paints (`image_dpi`, its pixels per inch on the page; 0
// when it paints none) nor kOcrMaxRaisedDpi. Never below the setting.
int raised_ocr_dpi(int dpi, double long_side_pt, double image_dpi);

// raised_ocr_dpi of the given pages of a PDF (1-based numbers; empty: every page), by page
// number, from each page's visible size and the images its content paints (run through MuPDF
// without rendering). Pages MuPDF cannot read, or every page when it cannot open the file, are
// left out: they keep `dpi`.
QMap<int, int> raised_ocr_dpis(const QString& pdf_path, int dpi, const QList<int>& numbers = {});

// The DPI a PDF page is rendered at and Tesseract is told — the one rule for it, applied to
// the batch's DPI (its plan keeps it in 72–1200): first raised for a small page to `raised`
// (raised_ocr_dpi of the page's size and pictures, found for all pages at once by
// raised_ocr_dpis), then lowered to the largest resolution at which the page of `points`
// stays within one recognition's pixel budget, kOcrPixelBudget (fitting_render_dpi; a page past
// it even at 1 DPI gets 1 DPI, and fails only past the image limits). `capped` is
// set when the caps lowered it.
int page_ocr_dpi(int raised, const QSizeF& points, bool* capped = nullptr);

}  // namespace lx
