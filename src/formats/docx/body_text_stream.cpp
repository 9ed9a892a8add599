#include "formats/docx/body_text_stream.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <utility>

#include "common/errors.h"
#include "formats/docx/element_scope.h"
#include "formats/docx/xml_text.h"

namespace lx::docx {

namespace {

enum Kind { kStart, kEmpty, kEnd, kOther };

// The characters that stop the scan of a start tag: its end and the quotes of its values.
constexpr auto kTagStop = [] {
    std::array<bool, 256> stop{};
    stop['>'] = stop['"'] = stop['\''] = true;
    return stop;
}();

const char* find_after(const char* from, const char* end, std::string_view what) {
    const std::string_view hay(from, size_t(end - from));
    const size_t at = hay.find(what);
    return at == std::string_view::npos ? nullptr : from + at + what.size();
}

// One past the end of the markup that starts at p ('<'), or null when it does not end before
// end. A '>' inside a quoted attribute value does not end a tag.
const char* markup_end(const char* p, const char* end, int* kind) {
    const size_t left = size_t(end - p);
    if (left < 2) return nullptr;
    switch (p[1]) {
        case '/': {
            *kind = kEnd;
            const void* gt = std::memchr(p + 2, '>', left - 2);
            return gt == nullptr ? nullptr : static_cast<const char*>(gt) + 1;
        }
        case '?':
            *kind = kOther;
            return find_after(p + 2, end, "?>");
        case '!': {
            *kind = kOther;
            if (left < 4) return nullptr;
            if (p[2] == '-' && p[3] == '-') return find_after(p + 4, end, "-->");
            if (p[2] == '[') return find_after(p + 3, end, "]]>");
            int brackets = 0;  // a document type may have an internal subset in brackets
            for (const char* q = p + 2; q < end; ++q) {
                if (*q == '[') ++brackets;
                if (*q == ']') --brackets;
                if (*q == '>' && brackets <= 0) return q + 1;
            }
            return nullptr;
        }
        default:
            for (const char* q = p + 1; q < end; ++q) {
                const char c = *q;
                if (c == '>') {
                    *kind = q[-1] == '/' ? kEmpty : kStart;
                    return q + 1;
                }
                if (c == '"' || c == '\'') {
                    const void* close = std::memchr(q + 1, c, size_t(end - q - 1));
                    if (close == nullptr) return nullptr;
                    q = static_cast<const char*>(close);
                }
            }
            return nullptr;
    }
}

// The qualified name of a start or end tag.
std::string_view tag_name(std::string_view tag) {
    size_t b = tag.size() > 1 && tag[1] == '/' ? 2 : 1;
    size_t e = b;
    while (e < tag.size() && tag[e] != '>' && tag[e] != '/' && tag[e] != ' ' && tag[e] != '\t' &&
           tag[e] != '\r' && tag[e] != '\n') {
        ++e;
    }
    return tag.substr(b, e - b);
}

std::string_view local_of(std::string_view qname) {
    const size_t colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

pugi::xml_node first_element(const pugi::xml_node& parent) {
    pugi::xml_node c = parent.first_child();
    while (c && c.type() != pugi::node_element) c = c.next_sibling();
    return c;
}

void close_tag(std::string& xml, const std::string& name) {
    xml += "</";
    xml += name;
    xml += '>';
}

QString not_word_text(const QString& part_label) {
    return QStringLiteral("不是 Word 文档：%1 不是 WordprocessingML 文档").arg(part_label);
}

// Whether an XML declaration names an encoding other than UTF-8.
bool declares_other_encoding(std::string_view decl) {
    const size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return false;
    size_t q = decl.find_first_of("\"'", at);
    if (q == std::string_view::npos) return false;
    const size_t e = decl.find(decl[q], q + 1);
    if (e == std::string_view::npos) return false;
    std::string name(decl.substr(q + 1, e - q - 1));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name != "utf-8" && name != "utf8";
}

}  // namespace

BodyTextStream::BodyTextStream(QString part_label, const DocumentWalker& walker, LineSink sink,
                               size_t piece_size)
    : part_label_(std::move(part_label)),
      walker_(walker),
      sink_(std::move(sink)),
      min_piece_size_(piece_size) {}

void BodyTextStream::feed(const char* data, size_t size) {
    if (state_ == State::Whole) {
        whole_.append(data, qsizetype(size));
        return;
    }
    buf_.append(data, size);
    scan(false);
}

void BodyTextStream::finish() {
    if (state_ != State::Whole) scan(true);
    if (state_ == State::Whole) {
        pugi::xml_document doc;
        load_xml_part_in_place(doc, whole_, part_label_);
        const pugi::xml_node root = doc.document_element();
        const NamespaceScope root_scope(nullptr, root);
        const NamespaceScope::Name root_name = root_scope.name_of(root);
        if (!is_word_ns(root_name.uri) || root_name.local != "document") {
            throw Error(not_word_text(part_label_));
        }
        for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            const ElementScope scope(root_scope, c);
            const NamespaceScope::Name name = scope.name_of(c);
            if (!is_word_ns(name.uri) || name.local != "body") continue;
            QStringList lines;
            walker_.read_blocks(c, scope.get(), 1, lines);
            sink_(lines);
        }
        return;
    }
    if (state_ != State::After) {
        fail(state_ == State::Start || state_ == State::Prolog ? "No document element found"
                                                               : "Unexpected end of data",
             consumed_ + buf_.size());
    }
}

void BodyTextStream::scan(bool at_end) {
    if (state_ == State::Start) {
        // The encoding is told by the first bytes; only UTF-8 is cut into pieces.
        if (buf_.size() < 4 && !at_end) return;
        const std::string_view head(buf_);
        size_t from = 0;
        if (head.substr(0, 3) == "\xEF\xBB\xBF") from = 3;
        bool other = from == 0 && head.size() >= 2 &&
                     (head[0] == '\0' || head[1] == '\0' || head.substr(0, 2) == "\xFE\xFF" ||
                      head.substr(0, 2) == "\xFF\xFE");
        if (!other && head.substr(from, 5) == "<?xml") {
            const size_t end = head.find("?>", from);
            if (end == std::string_view::npos && !at_end && head.size() < 4096) return;
            other = declares_other_encoding(head.substr(
                from, end == std::string_view::npos ? std::string_view::npos : end - from));
        }
        if (other) {
            state_ = State::Whole;
            whole_ = QByteArray(buf_.data(), qsizetype(buf_.size()));
            std::string().swap(buf_);
            return;
        }
        state_ = State::Prolog;
        pos_ = from;
    }
    if (!at_end && buf_.size() - pos_ < wait_bytes_) return;
    wait_bytes_ = 0;
    for (;;) {
        const char* b = buf_.data();
        const size_t n = buf_.size();
        if (state_ == State::Body) {
            // Deep inside a body only the depth changes: counted here, with no call per tag.
            // Only what may end a stretch goes through markup().
            scan_body_fast();
            if (pos_ >= n) break;
        }
        const void* lt = pos_ < n ? std::memchr(b + pos_, '<', n - pos_) : nullptr;
        if (lt == nullptr) {
            pos_ = n;
            break;
        }
        const size_t at = size_t(static_cast<const char*>(lt) - b);
        pos_ = at;
        int kind = kOther;
        const char* after = markup_end(b + at, b + n, &kind);
        if (after == nullptr) {
            if (at_end) fail("Unexpected end of data", consumed_ + at);
            // Looked at again only once what is there of it has doubled: a long tag, comment
            // or CDATA arriving a piece at a time is scanned in linear time.
            wait_bytes_ = 2 * (n - at);
            break;
        }
        pos_ = size_t(after - b);
        markup(at, pos_, kind);
    }
    compact();
}

void BodyTextStream::scan_body_fast() {
    const char* const b = buf_.data();
    const char* const end = b + buf_.size();
    const char* p = b + pos_;
    for (;;) {
        if (p < end && *p != '<') {
            const void* lt = std::memchr(p, '<', size_t(end - p));
            p = lt == nullptr ? end : static_cast<const char*>(lt);
        }
        if (end - p < 2) break;
        const char c1 = p[1];
        // Past the element standing in the body, only the end of a child of a table standing
        // there may end a stretch.
        const int deep = top_may_be_table_ ? 2 : 1;
        if (c1 == '/') {
            if (depth_ <= deep) break;  // may end a stretch
            const char* gt = p + 2;     // an end tag is short: no call to find its end
            while (gt < end && *gt != '>') ++gt;
            if (gt == end) break;
            --depth_;
            p = gt + 1;
            continue;
        }
        if (c1 == '!' || c1 == '?' || depth_ < 1) break;
        // A start tag: its end is the first '>' outside a quoted value.
        const char* q = p + 1;
        for (; q < end; ++q) {
            if (!kTagStop[static_cast<unsigned char>(*q)]) continue;
            const char c = *q;
            if (c == '>') break;
            ++q;
            while (q < end && *q != c) ++q;
            if (q == end) break;
        }
        if (q >= end) break;
        if (q[-1] != '/') {
            ++depth_;
        } else if (depth_ < deep) {
            break;  // an empty element that may end a stretch
        }
        p = q + 1;
    }
    pos_ = size_t(p - b);
}

void BodyTextStream::markup(size_t at, size_t after, int kind) {
    const std::string_view tag(buf_.data() + at, after - at);
    switch (state_) {
        case State::Prolog:
            if (kind == kEnd) fail("Unexpected end tag", consumed_ + at);
            if (kind == kOther) return;
            root_open_ = std::string(tag);
            root_name_ = std::string(tag_name(tag));
            seen_root_ = true;
            if (!is_word_element(root_open_, "document", 0))
                throw Error(not_word_text(part_label_));
            if (kind == kEmpty) {
                state_ = State::After;
            } else {
                // A start tag may not end in "/>" for the copies to be opened around a piece.
                state_ = State::InRoot;
            }
            return;
        case State::InRoot:
            if (kind == kEnd) {
                if (tag_name(tag) != root_name_) fail("Start-end tags mismatch", consumed_ + at);
                state_ = State::After;
            } else if (kind == kStart) {
                if (is_word_element(std::string(tag), "body", 1)) {
                    body_open_ = std::string(tag);
                    body_name_ = std::string(tag_name(tag));
                    state_ = State::Body;
                    depth_ = 0;
                    in_table_ = false;
                    piece_start_ = after;
                    // Each piece is parsed with the copies of the start tags: it must be large
                    // beside them, for a root of many namespace declarations.
                    piece_size_ = min_piece_size_ < kPieceSize
                                      ? min_piece_size_
                                      : std::max(min_piece_size_,
                                                 4 * (root_open_.size() + body_open_.size()));
                } else {
                    state_ = State::Skip;
                    skip_depth_ = 1;
                }
            }
            return;
        case State::Skip:
            if (kind == kStart) ++skip_depth_;
            if (kind == kEnd && --skip_depth_ == 0) state_ = State::InRoot;
            return;
        case State::Body:
            break;
        case State::Start:
        case State::After:
        case State::Whole:
            return;
    }

    // Inside a body: depth_ counts the elements open in it.
    if (kind == kOther) return;
    if (kind == kStart) {
        if (depth_ == 0) {
            top_start_ = at;
            top_tag_end_ = after;
            top_may_be_table_ = local_of(tag_name(tag)) == "tbl";
        }
        ++depth_;
        return;
    }
    if (kind == kEnd) {
        if (depth_ == 0) {
            if (tag_name(tag) != body_name_) fail("Start-end tags mismatch", consumed_ + at);
            if (at > piece_start_) read_piece(piece_start_, at);
            end_body();
            state_ = State::InRoot;
            return;
        }
        --depth_;
    }
    if (depth_ == 0) {
        if (in_table_) {
            // The rest of a table cut between its rows.
            read_piece(piece_start_, at);
            in_table_ = false;
            piece_start_ = after;
        } else if (after - piece_start_ >= piece_size_) {
            read_piece(piece_start_, after);
            piece_start_ = after;
        }
    } else if (depth_ == 1 && top_may_be_table_ && after - piece_start_ >= piece_size_) {
        // A large table is cut between its rows, each stretch read inside a copy of its start
        // tag: a row is a line of its own, whatever stands beside it.
        if (!in_table_) {
            const std::string table_tag(buf_.data() + top_start_, top_tag_end_ - top_start_);
            if (!is_word_element(table_tag, "tbl", 2)) {
                top_may_be_table_ = false;
                return;
            }
            if (top_start_ > piece_start_) read_piece(piece_start_, top_start_);
            table_open_ = table_tag;
            table_name_ = std::string(tag_name(table_tag));
            in_table_ = true;
            piece_start_ = top_tag_end_;
        }
        read_piece(piece_start_, after);
        piece_start_ = after;
    }
}

void BodyTextStream::read_piece(size_t begin, size_t end) {
    // One buffer for every piece: a fresh one of megabytes would be mapped and faulted in anew.
    std::string& xml = piece_xml_;
    xml.clear();
    xml.reserve(root_open_.size() + body_open_.size() + table_open_.size() + (end - begin) +
                root_name_.size() + body_name_.size() + table_name_.size() + 16);
    xml += root_open_;
    xml += body_open_;
    if (in_table_) xml += table_open_;
    const size_t prefix = xml.size();
    xml.append(buf_, begin, end - begin);
    if (in_table_) close_tag(xml, table_name_);
    close_tag(xml, body_name_);
    close_tag(xml, root_name_);

    pugi::xml_document doc;
    load_xml_piece_in_place(doc, xml.data(), xml.size(), part_label_, prefix,
                            qint64(consumed_ + begin));
    const pugi::xml_node root = doc.document_element();
    const NamespaceScope root_scope(nullptr, root);
    const pugi::xml_node body = first_element(root);
    const ElementScope body_scope(root_scope, body);
    QStringList lines;
    walker_.read_blocks(body, body_scope.get(), 1, lines, drop_cap_);
    if (!lines.isEmpty()) sink_(lines);
}

void BodyTextStream::end_body() {
    if (drop_cap_.isEmpty()) return;
    QStringList lines{std::exchange(drop_cap_, QString())};
    sink_(lines);
}

void BodyTextStream::compact() {
    const size_t keep = state_ == State::Body ? piece_start_ : pos_;
    if (keep == 0 || (keep * 2 < buf_.size() && keep < (size_t(1) << 20))) return;
    buf_.erase(0, keep);
    consumed_ += keep;
    pos_ -= keep;
    if (state_ == State::Body) {
        piece_start_ -= keep;
        top_start_ = top_start_ >= keep ? top_start_ - keep : 0;
        top_tag_end_ = top_tag_end_ >= keep ? top_tag_end_ - keep : 0;
    }
}

void BodyTextStream::fail(const char* what, size_t at) const {
    throw Error(QStringLiteral("DOCX 文件已损坏：无法解析 %1（%2，位置 %3）")
                    .arg(part_label_, QString::fromUtf8(what))
                    .arg(qulonglong(at)));
}

bool BodyTextStream::is_word_element(const std::string& tag, std::string_view local,
                                     int open) const {
    std::string xml;
    if (open >= 1) xml += root_open_;
    if (open >= 2) xml += body_open_;
    xml += tag;
    if (!(tag.size() >= 2 && tag[tag.size() - 2] == '/')) {
        xml.pop_back();  // the '>' of a start tag
        xml += "/>";
    }
    if (open >= 2) close_tag(xml, body_name_);
    if (open >= 1) close_tag(xml, root_name_);
    pugi::xml_document doc;
    load_xml_piece_in_place(doc, xml.data(), xml.size(), part_label_, 0, qint64(consumed_));
    pugi::xml_node e = doc.document_element();
    const NamespaceScope root_scope(nullptr, e);
    if (open == 0) {
        const NamespaceScope::Name n = root_scope.name_of(e);
        return is_word_ns(n.uri) && n.local == local;
    }
    e = first_element(e);
    const ElementScope s1(root_scope, e);
    if (open == 1) {
        const NamespaceScope::Name n = s1.name_of(e);
        return is_word_ns(n.uri) && n.local == local;
    }
    e = first_element(e);
    const ElementScope s2(s1.get(), e);
    const NamespaceScope::Name n = s2.name_of(e);
    return is_word_ns(n.uri) && n.local == local;
}

}  // namespace lx::docx
