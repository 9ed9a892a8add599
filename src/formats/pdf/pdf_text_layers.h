#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace lx {

// Lays text layers over pages of a PDF and writes the result: every page keeps its own content,
// boxes and resources, and page `n` of `layers` gets the first page of that PDF (the text layer
// of its rendering, write_ocr_text_layer) drawn over it, scaled from the layer's size to the page's
// visible box and turned with the page's /Rotate, so that the invisible words lie on the words
// of the picture. Nothing of the original is decoded or encoded again; pages without a layer
// are left as they are. The file gets an ID made from its content, so equal inputs give equal
// bytes. Throws lx::Error when a file cannot be read or written.
void write_pdf_with_text_layers(const QString& source_pdf, const QMap<int, QString>& layers,
                                const QString& out_path);

// Copies a PDF with every page set to be shown turned clockwise by `degrees` (a multiple of
// 90): the text layer of a picture read turned upright goes back the way the picture lies, and
// write_pdf_with_text_layers honours the /Rotate of a layer. Throws lx::Error as above.
void write_turned_pdf(const QString& from, const QString& to, int degrees);

// Writes the pages of the given PDFs, in order, as one file. The glyphless font that each page's
// text layer embeds is stored once. Throws lx::Error as above.
void join_pdf_pages(const QStringList& pdfs, const QString& out_path);

}  // namespace lx
