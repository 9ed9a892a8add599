#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace lx {

// Lays text layers over pages of a PDF and writes the result: every page keeps its own content,
// boxes and resources, and page `n` of `layers` gets the first page of that PDF (Tesseract's
// text-only page of its rendering) drawn over it, scaled from the layer's size to the page's
// visible box and turned with the page's /Rotate, so that the invisible words lie on the words
// of the picture. Nothing of the original is decoded or encoded again; pages without a layer
// are left as they are. The file gets an ID made from its content, so equal inputs give equal
// bytes. Throws lx::Error when a file cannot be read or written.
void write_pdf_with_text_layers(const QString& source_pdf, const QMap<int, QString>& layers,
                                const QString& out_path);

// Writes the pages of the given PDFs, in order, as one file. The fonts that Tesseract embeds in
// each page's text layer are stored once. Throws lx::Error as above.
void join_pdf_pages(const QStringList& pdfs, const QString& out_path);

}  // namespace lx
