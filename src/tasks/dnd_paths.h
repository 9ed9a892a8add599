#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace lx {

// Splits a file-drop payload written in Tcl list notation into paths: white space separates
// items, braces and double quotes group them, backslashes escape. Malformed text (an unmatched
// brace or quote, or text glued to a closing brace or quote) falls back to a forgiving
// brace-only reader. Blank items are dropped, the rest trimmed and stripped of double quotes
// at both ends. An empty payload gives an empty list.
QStringList parse_dnd_paths(const QString& data);

// The strict Tcl list splitter on its own (as Tk's splitlist reads a list). Returns false,
// leaving items unspecified, when the text is not a well-formed list.
bool split_tcl_list(const QString& data, QStringList* items);

// Drops blank items, trims the rest and removes double quotes at their start and end.
QStringList clean_dnd_items(const QStringList& items);

// Local files of a URL drop, cleaned like the items of a text payload.
QStringList paths_from_urls(const QList<QUrl>& urls);

// A drop that carries only text: "file:" URIs one per line (text/uri-list, '#' lines are
// comments) are decoded to local paths; any other text is read as a Tcl list payload.
QStringList paths_from_dropped_text(const QString& text);

}  // namespace lx
