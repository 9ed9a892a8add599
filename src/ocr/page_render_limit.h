#pragma once

#include <QSize>
#include <QSizeF>

#include "formats/images/image.h"

namespace lx {

// How big a PDF page may be rendered for OCR, and whether a render came out whole. Page sizes
// are in points (1/72 inch) as the renderer lays the page out: MuPDF multiplies the media box
// by /UserUnit, pdftoppm does not.

// The pixel size a page of `points` gets at `dpi`, one pixel more each way for a page that
// does not start on a whole pixel.
QSize rendered_page_size(const QSizeF& points, double dpi);

// `dpi`, or the largest whole resolution below it at which the page stays within `max_pixels`
// (kMaxImagePixels, or kOcrPixelBudget for a page to recognise) and kMaxImageSide. A page too large
// even at 1 DPI fails with "页面过大：…". An empty or unknown size keeps `dpi`.
int fitting_render_dpi(const QSizeF& points, int dpi, qint64 max_pixels = kMaxImagePixels);

// Fails with "页面渲染失败：…" when a render is empty or under half the expected size either
// way (sides compared smaller to smaller, as a turned page swaps them): a renderer that gave up
// may still say it succeeded (pdftoppm writes a 1×1 image and exits 0).
void check_rendered_page(const QSize& got, const QSize& expected);

}  // namespace lx
