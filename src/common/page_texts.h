#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "common/paragraphs.h"

namespace lx {

// The text of a document from the texts of its pages: empty pages leave no trace, the others
// are joined with "\n\n".
QString join_page_texts(const QStringList& pages);

// One page as a reader or OCR left it.
struct PageText {
    int number = 0;   // 1-based, in the document's page order
    QString text;     // empty for a page that could not be read
    QString problem;  // why the page could not be read; empty when it was read
    // The page's paragraphs in reading order, when the reader saw its layout; empty when only
    // the text is known (OCR), whose blank lines then separate the paragraphs.
    QList<Paragraph> paragraphs = {};
};

// The pages of one document, in order, as far as a page loop went.
struct PageTexts {
    QList<PageText> pages;  // one entry per page handled, unreadable ones included
    int page_count = 0;     // pages the document holds
    bool stopped = false;   // the stop flag ended the loop before the last page
    // The reader found its page tree damaged (a page reached twice, a page it could not
    // reach); another reader that rebuilds the tree may read more.
    bool tree_damaged = false;

    QStringList texts() const;
    QString joined() const { return join_page_texts(texts()); }
    // The paragraphs of all pages in order, a paragraph cut by a page break joined again.
    QList<Paragraph> paragraphs() const;
    // Pages handled, of page_count.
    int done() const { return static_cast<int>(pages.size()); }
    QList<PageText> unreadable() const;
    // Pages read without a problem.
    int readable() const { return done() - static_cast<int>(unreadable().size()); }
};

}  // namespace lx
