#pragma once

#include <QByteArray>
#include <QString>

// What LibreOffice is given of a file: nothing outside the file itself. LibreOffice follows a
// web page's pictures, style sheets and frames and an RTF's INCLUDEPICTURE fields wherever they
// point, so a file named .doc could pull a picture of the machine it runs on into its PDF, or
// leave file:/// links in its DOCX. Such references are taken out of the copy LibreOffice reads;
// what is left of the file converts as before.
namespace lx {

// Removes from HTML (or Word 2003 XML) bytes every reference to a local file: the values of
// src, href, background and the like, and CSS url(...) and @import inside tags and style
// blocks, whose scheme is not http, https, mailto, data or a fragment ("#…"). Such values are
// emptied. UTF-16 (with or without a BOM) and every ASCII-compatible encoding (UTF-8, GBK,
// GB18030, Big5, Latin-1) are handled; the bytes keep their encoding. Returns how many
// references were removed.
int strip_local_references_html(QByteArray& bytes);

// Disables an RTF's fields that read other files when LibreOffice loads it (INCLUDEPICTURE,
// INCLUDETEXT, INCLUDE, IMPORT, LINK, DDE, DDEAUTO): the field name is changed so that
// LibreOffice shows the field's saved result instead. Returns how many fields were disabled.
int strip_local_references_rtf(QByteArray& bytes);

}  // namespace lx
