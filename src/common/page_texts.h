#pragma once

#include <QString>
#include <QStringList>

namespace lx {

// The text of a document from the texts of its pages: empty pages leave no trace, the others
// are joined with "\n\n".
QString join_page_texts(const QStringList& pages);

}  // namespace lx
