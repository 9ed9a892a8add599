#include "ocr/page_render_limit.h"

#include <algorithm>
#include <cmath>

#include "common/errors.h"
#include "formats/images/image.h"

namespace lx {

namespace {

bool fits(const QSize& pixels, qint64 max_pixels) {
    return pixels.width() <= kMaxImageSide && pixels.height() <= kMaxImageSide &&
           qint64(pixels.width()) * pixels.height() <= max_pixels;
}

}  // namespace

QSize rendered_page_size(const QSizeF& points, double dpi) {
    // Capped well past any limit, so a poster page cannot overflow an int.
    const auto side = [dpi](double pt) {
        return static_cast<int>(std::min(std::ceil(std::max(pt, 0.0) * dpi / 72.0) + 1, 1e9));
    };
    return {side(points.width()), side(points.height())};
}

int fitting_render_dpi(const QSizeF& points, int dpi, qint64 max_pixels) {
    if (!(points.width() > 0 && points.height() > 0) ||
        fits(rendered_page_size(points, dpi), max_pixels)) {
        return dpi;
    }
    const double w = points.width() / 72.0, h = points.height() / 72.0;  // inches
    const double by_side = kMaxImageSide / std::max(w, h);
    const double by_area = std::sqrt(double(max_pixels) / (w * h));
    int fitting = static_cast<int>(std::min({by_side, by_area, double(dpi)}));
    while (fitting > 1 && !fits(rendered_page_size(points, fitting), max_pixels)) --fitting;
    if (fitting < 1 || !fits(rendered_page_size(points, std::max(fitting, 1)), max_pixels)) {
        throw Error(QStringLiteral("页面过大：%1×%2 英寸，按 1 DPI 渲染也超过图片大小的上限")
                        .arg(std::round(w))
                        .arg(std::round(h)));
    }
    return fitting;
}

void check_rendered_page(const QSize& got, const QSize& expected) {
    const int got_small = std::min(got.width(), got.height());
    const int got_large = std::max(got.width(), got.height());
    const int want_small = std::min(expected.width(), expected.height());
    const int want_large = std::max(expected.width(), expected.height());
    if (got_small > 0 && got_small * 2 >= want_small - 2 && got_large * 2 >= want_large - 2) {
        return;
    }
    throw Error(QStringLiteral("页面渲染失败：得到 %1×%2 像素的图片，应约为 %3×%4 像素")
                    .arg(std::max(got.width(), 0))
                    .arg(std::max(got.height(), 0))
                    .arg(expected.width())
                    .arg(expected.height()));
}

}  // namespace lx
