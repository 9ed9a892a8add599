#include "formats/docx/xml_text.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/errors.h"

namespace lx::docx {

namespace {

// The Char production of XML 1.0.
bool is_xml_char(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

void append_utf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

namespace {

// The value of a numeric reference body ("#123" or "#x1F"), or nothing when it is not one.
// Values that overflow are clamped past the Unicode range, so they are dropped as invalid.
bool numeric_reference(std::string_view body, char32_t* value) {
    if (body.size() < 2 || body[0] != '#') return false;
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    char32_t v = 0;
    for (char ch : digits) {
        int d;
        if (ch >= '0' && ch <= '9') {
            d = ch - '0';
        } else if (hex && ch >= 'a' && ch <= 'f') {
            d = ch - 'a' + 10;
        } else if (hex && ch >= 'A' && ch <= 'F') {
            d = ch - 'A' + 10;
        } else {
            return false;
        }
        v = v > 0x110000 ? v : v * (hex ? 16 : 10) + char32_t(d);
    }
    *value = v;
    return true;
}

}  // namespace

void append_xml_text(std::string_view raw, std::string& out) {
    size_t pos = 0;
    while (pos < raw.size()) {
        const void* amp = std::memchr(raw.data() + pos, '&', raw.size() - pos);
        if (amp == nullptr) {
            out.append(raw.substr(pos));
            return;
        }
        const size_t at = size_t(static_cast<const char*>(amp) - raw.data());
        out.append(raw.substr(pos, at - pos));
        // A reference is short; a ';' far away belongs to something else.
        const size_t semi = raw.substr(at, 16).find(';');
        if (semi == std::string_view::npos) {
            out += '&';
            pos = at + 1;
            continue;
        }
        const std::string_view body = raw.substr(at + 1, semi - 1);
        char32_t c = 0;
        if (body == "lt") {
            out += '<';
        } else if (body == "gt") {
            out += '>';
        } else if (body == "amp") {
            out += '&';
        } else if (body == "quot") {
            out += '"';
        } else if (body == "apos") {
            out += '\'';
        } else if (numeric_reference(body, &c)) {
            if (is_xml_char(c)) append_utf8(c, out);
        } else {
            out += '&';
            pos = at + 1;
            continue;
        }
        pos = at + semi + 1;
    }
}

namespace {

constexpr unsigned kParse = pugi::parse_cdata | pugi::parse_wconv_attribute | pugi::parse_eol |
                            pugi::parse_ws_pcdata_single;

void check_parsed(const pugi::xml_parse_result& parsed, const QString& part_label,
                  qint64 offset = -1) {
    // Running out of memory says nothing about the file: it must not read as damage.
    if (parsed.status == pugi::status_out_of_memory) throw std::bad_alloc();
    if (!parsed) {
        throw Error(QStringLiteral("DOCX 文件已损坏：无法解析 %1（%2，位置 %3）")
                        .arg(part_label, QString::fromUtf8(parsed.description()))
                        .arg(offset < 0 ? qint64(parsed.offset) : offset));
    }
}

}  // namespace

void load_xml_part(pugi::xml_document& doc, const QByteArray& bytes, const QString& part_label) {
    check_parsed(doc.load_buffer(bytes.constData(), size_t(bytes.size()), kParse), part_label);
}

void load_xml_part_in_place(pugi::xml_document& doc, QByteArray& bytes, const QString& part_label) {
    check_parsed(doc.load_buffer_inplace(bytes.data(), size_t(bytes.size()), kParse), part_label);
}

void load_xml_piece_in_place(pugi::xml_document& doc, char* data, size_t size,
                             const QString& part_label, size_t prefix, qint64 offset_in_part) {
    const pugi::xml_parse_result parsed = doc.load_buffer_inplace(data, size, kParse);
    const size_t at = size_t(std::max<ptrdiff_t>(parsed.offset, 0));
    check_parsed(parsed, part_label, offset_in_part + qint64(at > prefix ? at - prefix : 0));
}

void append_element_text(const pugi::xml_node& element, std::string& out) {
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata) {
            append_xml_text(c.value(), out);
        } else if (c.type() == pugi::node_cdata) {
            out += c.value();
        }
    }
}

std::string xml_text(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    append_xml_text(raw, out);
    return out;
}

}  // namespace lx::docx
