#pragma once

#include <QList>
#include <QString>

namespace lx {

// Which of the given pages (1-based numbers) paint an image or an image mask, found by
// running each page's content through MuPDF without rendering it. A page that cannot be
// loaded counts as painting none. Throws lx::Error when the file cannot be opened.
QList<int> pages_painting_images(const QString& pdf_path, const QList<int>& numbers);

}  // namespace lx
