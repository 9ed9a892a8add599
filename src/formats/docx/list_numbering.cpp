#include "formats/docx/list_numbering.h"

#include <QList>

#include "formats/docx/element_scope.h"
#include "formats/docx/number_format.h"
#include "formats/docx/symbol_fonts.h"
#include "formats/docx/xml_text.h"

namespace lx::docx {

namespace {

// Style and list links are followed this far; a longer chain is a loop.
constexpr int kMaxLinks = 16;

std::optional<int> level_index(const std::optional<int>& v) {
    if (!v || *v < 0 || *v >= ListNumbering::kLevels) return std::nullopt;
    return v;
}

ListNumbering::Level read_level(const pugi::xml_node& lvl, const NamespaceScope& scope) {
    ListNumbering::Level level;
    for_each_word_child(
        lvl, scope, [&](const pugi::xml_node& c, const NamespaceScope& s, std::string_view local) {
            if (local == "start") {
                level.start = word_int_attribute(c, s, "val").value_or(1);
            } else if (local == "numFmt") {
                level.format = word_attribute(c, s, "val").value_or("decimal");
            } else if (local == "lvlText") {
                level.text = word_attribute(c, s, "val");
            } else if (local == "lvlRestart") {
                level.restart = word_int_attribute(c, s, "val");
            } else if (local == "suff") {
                const std::string v = word_attribute(c, s, "val").value_or("tab");
                level.suffix = v == "space" ? " " : v == "nothing" ? "" : "\t";
            } else if (local == "isLgl") {
                level.legal = word_on(c, s);
            } else if (local == "pStyle") {
                level.style = word_attribute(c, s, "val").value_or(std::string());
            } else if (local == "rPr") {
                if (const pugi::xml_node fonts = word_child(c, s, "rFonts")) {
                    level.font = word_attribute(fonts, ElementScope(s, fonts).get(), "ascii")
                                     .value_or(std::string());
                }
            }
        });
    return level;
}

// A bullet in a symbol font keeps the font's code in the private range: the character it
// stands for when the font is known (Wingdings' check mark, arrowhead, square), otherwise a
// plain bullet, as private-use characters mean nothing in plain text.
QString bullet_text(const std::string& text, const std::string& font) {
    QString out;
    for (const char32_t c : QString::fromUtf8(text).toUcs4()) {
        if (c >= 0xE000 && c <= 0xF8FF) {
            const std::optional<char32_t> known = symbol_character(font, c);
            const char32_t shown = known && (*known < 0xE000 || *known > 0xF8FF) ? *known : U'•';
            out += QString::fromUcs4(&shown, 1);
        } else {
            out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

}  // namespace

ListNumbering::ListNumbering(const QByteArray& numbering_xml, const QByteArray& styles_xml) {
    if (!numbering_xml.isEmpty()) read_numbering(numbering_xml);
    if (!styles_xml.isEmpty()) read_styles(styles_xml);
}

void ListNumbering::read_numbering(const QByteArray& xml) {
    for_each_part_element(
        xml, QStringLiteral("numbering.xml"),
        [&](const pugi::xml_node& e, const NamespaceScope& s, std::string_view local) {
            if (local == "abstractNum") {
                const std::string id =
                    word_attribute(e, s, "abstractNumId").value_or(std::string());
                Abstract& a = abstracts_[id];
                for_each_word_child(
                    e, s,
                    [&](const pugi::xml_node& c, const NamespaceScope& cs, std::string_view l) {
                        if (l == "lvl") {
                            if (const auto i = level_index(word_int_attribute(c, cs, "ilvl"))) {
                                a.levels[size_t(*i)] = read_level(c, cs);
                            }
                        } else if (l == "numStyleLink") {
                            a.num_style_link = word_attribute(c, cs, "val").value_or(std::string());
                        }
                    });
            } else if (local == "num") {
                const std::string id = word_attribute(e, s, "numId").value_or(std::string());
                Num& n = nums_[id];
                for_each_word_child(
                    e, s,
                    [&](const pugi::xml_node& c, const NamespaceScope& cs, std::string_view l) {
                        if (l == "abstractNumId") {
                            n.abstract_id = word_attribute(c, cs, "val").value_or(std::string());
                        } else if (l == "lvlOverride") {
                            const auto i = level_index(word_int_attribute(c, cs, "ilvl"));
                            if (!i) return;
                            for_each_word_child(c, cs,
                                                [&](const pugi::xml_node& o,
                                                    const NamespaceScope& os, std::string_view ol) {
                                                    if (ol == "startOverride") {
                                                        n.start_override[size_t(*i)] =
                                                            word_int_attribute(o, os, "val");
                                                    } else if (ol == "lvl") {
                                                        n.level_override[size_t(*i)] =
                                                            read_level(o, os);
                                                    }
                                                });
                        }
                    });
            }
        });
}

void ListNumbering::read_styles(const QByteArray& xml) {
    for_each_part_element(
        xml, QStringLiteral("styles.xml"),
        [&](const pugi::xml_node& e, const NamespaceScope& s, std::string_view local) {
            if (local != "style") return;
            const std::string type = word_attribute(e, s, "type").value_or("paragraph");
            if (type != "paragraph" && type != "numbering") return;
            const std::string id = word_attribute(e, s, "styleId").value_or(std::string());
            Style& style = styles_[id];
            if (type == "paragraph" && default_style_.empty()) {
                const std::optional<std::string> d = word_attribute(e, s, "default");
                if (d && (*d == "1" || *d == "true" || *d == "on")) default_style_ = id;
            }
            for_each_word_child(
                e, s, [&](const pugi::xml_node& c, const NamespaceScope& cs, std::string_view l) {
                    if (l == "basedOn") {
                        style.based_on = word_attribute(c, cs, "val").value_or(std::string());
                    } else if (l == "pPr") {
                        const pugi::xml_node num_pr = word_child(c, cs, "numPr");
                        if (!num_pr) return;
                        const ElementScope ns(cs, num_pr);
                        if (const pugi::xml_node n = word_child(num_pr, ns.get(), "numId")) {
                            style.num_id =
                                word_attribute(n, ElementScope(ns.get(), n).get(), "val");
                        }
                        if (const pugi::xml_node i = word_child(num_pr, ns.get(), "ilvl")) {
                            style.level =
                                word_int_attribute(i, ElementScope(ns.get(), i).get(), "val");
                        }
                    }
                });
        });
}

const ListNumbering::Abstract* ListNumbering::abstract_of(const std::string& num_id,
                                                          std::string* abstract_id) const {
    std::string id = num_id;
    for (int i = 0; i < kMaxLinks; ++i) {
        const auto num = nums_.find(id);
        if (num == nums_.end()) return nullptr;
        const auto a = abstracts_.find(num->second.abstract_id);
        if (a == abstracts_.end()) return nullptr;
        if (a->second.num_style_link.empty()) {
            *abstract_id = a->first;
            return &a->second;
        }
        // A list that takes its definition from a numbering style: that style's list.
        const auto style = styles_.find(a->second.num_style_link);
        if (style == styles_.end() || !style->second.num_id) {
            *abstract_id = a->first;
            return &a->second;
        }
        id = *style->second.num_id;
    }
    return nullptr;
}

const ListNumbering::Level& ListNumbering::level_of(const Num& num, const Abstract& abstract,
                                                    int level) const {
    const std::optional<Level>& own = num.level_override[size_t(level)];
    return own ? *own : abstract.levels[size_t(level)];
}

std::optional<int> ListNumbering::override_start(const Num& num, int level) const {
    if (num.start_override[size_t(level)]) return num.start_override[size_t(level)];
    if (num.level_override[size_t(level)]) return num.level_override[size_t(level)]->start;
    return std::nullopt;
}

QString ListNumbering::paragraph_label(const std::string& style_id,
                                       const std::optional<std::string>& num_id,
                                       std::optional<int> level) {
    const std::string style = style_id.empty() ? default_style_ : style_id;
    // Numbering given on the paragraph wins; otherwise the nearest style that has some.
    std::optional<std::string> id = num_id;
    std::optional<int> style_level;
    std::string s = style;
    for (int i = 0; i < kMaxLinks && !s.empty(); ++i) {
        const auto found = styles_.find(s);
        if (found == styles_.end()) break;
        if (!style_level) style_level = found->second.level;
        if (!id && found->second.num_id) id = found->second.num_id;
        s = found->second.based_on;
    }
    if (!id || id->empty() || *id == "0") return QString();

    std::string abstract_id;
    const Abstract* abstract = abstract_of(*id, &abstract_id);
    if (abstract == nullptr) return QString();
    Num& num = nums_.at(*id);
    if (!level) level = style_level;
    if (!level) {
        // A level linked to the paragraph's style.
        for (int l = 0; l < kLevels && !level; ++l) {
            if (!style.empty() && level_of(num, *abstract, l).style == style) level = l;
        }
    }
    const int lv = level_index(level).value_or(0);

    // Lists that share a definition count on together.
    Counters& counters = counters_[abstract_id];
    auto start_of = [&](int l) {
        return override_start(num, l).value_or(level_of(num, *abstract, l).start);
    };
    const std::optional<int> restart_at =
        num.used[size_t(lv)] ? std::nullopt : override_start(num, lv);
    num.used[size_t(lv)] = true;
    if (restart_at) {
        counters.value[size_t(lv)] = *restart_at;
    } else {
        counters.value[size_t(lv)] =
            counters.started[size_t(lv)] ? counters.value[size_t(lv)] + 1 : start_of(lv);
    }
    counters.started[size_t(lv)] = true;
    for (int k = lv + 1; k < kLevels; ++k) {
        const std::optional<int> restart = level_of(num, *abstract, k).restart;
        if (!restart || (*restart != 0 && lv < *restart)) counters.started[size_t(k)] = false;
    }

    const Level& def = level_of(num, *abstract, lv);
    if (!def.text) return QString();
    if (def.format == "bullet") {
        const QString bullet = bullet_text(*def.text, def.font);
        return bullet.isEmpty() ? bullet : bullet + QString::fromUtf8(def.suffix);
    }
    QString label;
    const std::string& text = *def.text;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const int l = text[i + 1] - '1';
            const int value = counters.started[size_t(l)] ? counters.value[size_t(l)] : start_of(l);
            const std::string& format = level_of(num, *abstract, l).format;
            label += format_number(value, def.legal && format != "none" ? "decimal" : format);
            ++i;
        } else {
            // Copy one UTF-8 sequence's byte; the whole text is valid UTF-8.
            size_t j = i + 1;
            while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
            label += QString::fromUtf8(text.data() + i, qsizetype(j - i));
            i = j - 1;
        }
    }
    return label.isEmpty() ? label : label + QString::fromUtf8(def.suffix);
}

}  // namespace lx::docx
