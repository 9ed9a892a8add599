#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "formats/docx/xml_namespaces.h"

namespace lx::docx {

// The footnotes or the endnotes of a document, numbered in the order the text refers to them.
class Notes {
public:
    // part_xml may be empty (no notes part); it is parsed where it lies and kept, so that the
    // part is held once beside its tree. format and start come from the document's settings:
    // how the numbers are written, and the first number.
    Notes(QByteArray part_xml, const QString& part_label, std::string format, int start);

    // The mark of a reference to note id, as the text shows it ("[1]"), taking the next number.
    QString take_reference(const std::string& id);
    // A reference whose mark is the run text that follows it: it takes no number, and the note
    // is listed with the mark it carries in its own text.
    void take_custom_reference(const std::string& id);

    struct Referenced {
        QString mark;  // "[1]"; empty for a custom mark
        pugi::xml_node note;
    };
    // The notes referred to, in the order of their numbers. Separator notes are never listed.
    const std::vector<Referenced>& referenced() const { return referenced_; }
    const NamespaceScope& scope() const { return scope_; }

private:
    QByteArray buffer_;
    pugi::xml_document doc_;
    NamespaceScope scope_;
    std::map<std::string, pugi::xml_node> notes_;
    std::vector<Referenced> referenced_;
    std::string format_;
    int next_;
};

}  // namespace lx::docx
