#include "common/page_texts.h"

namespace lx {

QString join_page_texts(const QStringList& pages) {
    QStringList kept;
    for (const QString& page : pages) {
        if (!page.isEmpty()) kept.append(page);  // white space only is not empty
    }
    return kept.join(QStringLiteral("\n\n"));
}

QStringList PageTexts::texts() const {
    QStringList out;
    out.reserve(pages.size());
    for (const PageText& page : pages) out.append(page.text);
    return out;
}

QList<Paragraph> PageTexts::paragraphs() const {
    QList<QList<Paragraph>> each;
    each.reserve(pages.size());
    for (const PageText& page : pages) {
        each.append(page.paragraphs.isEmpty() ? paragraphs_of_text(page.text) : page.paragraphs);
    }
    return join_page_paragraphs(each);
}

QList<PageText> PageTexts::unreadable() const {
    QList<PageText> out;
    for (const PageText& page : pages) {
        if (!page.problem.isEmpty()) out.append(page);
    }
    return out;
}

}  // namespace lx
