#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "formats/docx/document_walker.h"

namespace lx::docx {

// Reads the bodies of a main document part while it is unpacked. The XML is cut between the
// elements that stand directly in a body (and between the rows of a table standing there), and
// each stretch of about kPieceSize is parsed on its own inside copies of the start tags of the
// document and the body, so that memory follows the largest paragraph or row rather than the
// part. The lines are those DocumentWalker::read_blocks gives for the whole body. A part in an
// encoding other than UTF-8 is rare and is parsed whole.
class BodyTextStream {
public:
    // Receives each stretch's lines, in document order; it may move them away.
    using LineSink = std::function<void(QStringList& lines)>;

    // A piece_size below kPieceSize is for tests: it cuts even next to a large root.
    BodyTextStream(QString part_label, const DocumentWalker& walker, LineSink sink,
                   size_t piece_size = kPieceSize);

    void feed(const char* data, size_t size);
    // Reads what is left; throws lx::Error when the part ends before its document does.
    void finish();

    static constexpr size_t kPieceSize = size_t(1) << 20;

private:
    enum class State { Start, Prolog, InRoot, Skip, Body, After, Whole };

    void scan(bool at_end);
    // Counts the depth over the tags of buf_ from pos_ that cannot end a stretch, and stops
    // before the first that may (or where the input runs out).
    void scan_body_fast();
    // Handles the markup buf_[at, after).
    void markup(size_t at, size_t after, int kind);
    // Parses buf_[begin, end) inside the open document, body and table, and reads it.
    void read_piece(size_t begin, size_t end);
    void end_body();
    void compact();
    // A parse error at offset `at` of the part, in the words load_xml_part uses.
    [[noreturn]] void fail(const char* what, size_t at) const;
    // Whether the start tag `tag`, inside the open elements, is the Word element named local.
    bool is_word_element(const std::string& tag, std::string_view local, int open) const;

    QString part_label_;
    const DocumentWalker& walker_;
    LineSink sink_;
    State state_ = State::Start;
    std::string buf_;
    size_t pos_ = 0;          // scanned up to here
    size_t piece_start_ = 0;  // the stretch not yet read begins here
    size_t consumed_ = 0;     // offset in the part of buf_[0]
    size_t wait_bytes_ = 0;   // an unfinished markup at pos_: scanned again with this much
    int depth_ = 0;           // elements open inside the body (or the table being cut)
    int skip_depth_ = 0;
    size_t min_piece_size_;
    size_t piece_size_ = kPieceSize;
    // The start tag of the element open directly in the body, and whether it may be a table.
    size_t top_start_ = 0, top_tag_end_ = 0;
    bool top_may_be_table_ = false;
    bool in_table_ = false;  // a large table is being read between its rows
    bool seen_root_ = false;
    // Start tags and names of the open document, body and table.
    std::string root_open_, body_open_, table_open_;
    std::string root_name_, body_name_, table_name_;
    QString drop_cap_;
    std::string piece_xml_;
    QByteArray whole_;
};

}  // namespace lx::docx
