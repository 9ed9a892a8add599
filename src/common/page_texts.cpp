#include "common/page_texts.h"

namespace lx {

QString join_page_texts(const QStringList& pages) {
    QStringList kept;
    for (const QString& page : pages) {
        if (!page.isEmpty()) kept.append(page);  // white space only is not empty
    }
    return kept.join(QStringLiteral("\n\n"));
}

}  // namespace lx
