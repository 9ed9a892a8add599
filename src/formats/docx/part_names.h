#pragma once

#include <QString>

namespace lx::docx {

// Part names of the package model: absolute, "/"-separated, without "." or ".." segments.

// The part a relationship target points at, resolved against the folder of the source part
// ("/" for the package itself). ".." never climbs above the package root.
QString resolve_part_target(const QString& source_part, const QString& target);

// The relationships part of a part: "/word/document.xml" -> "/word/_rels/document.xml.rels";
// the package's own relationships ("/") are in "/_rels/.rels".
QString relationships_part_of(const QString& part_name);

// The extension of a part name for a saved copy, with its dot: taken from the last path segment
// only, from its last dot, keeping letters and digits only, so that a crafted name can never
// put a separator or ".." into a file name. Empty when there is no such extension.
QString safe_extension(const QString& part_name);

}  // namespace lx::docx
