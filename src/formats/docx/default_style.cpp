#include "formats/docx/default_style.h"

#include <cstring>
#include <initializer_list>

namespace lx {

namespace {

constexpr char kFont[] = "微软雅黑";

// The schema fixes the order of a style's children and of run properties; a child added out
// of order makes a package that strict readers refuse.
constexpr std::initializer_list<const char*> kStyleOrder = {"w:name",          "w:aliases",
                                                            "w:basedOn",       "w:next",
                                                            "w:link",          "w:autoRedefine",
                                                            "w:hidden",        "w:uiPriority",
                                                            "w:semiHidden",    "w:unhideWhenUsed",
                                                            "w:qFormat",       "w:locked",
                                                            "w:personal",      "w:personalCompose",
                                                            "w:personalReply", "w:rsid",
                                                            "w:pPr",           "w:rPr",
                                                            "w:tblPr",         "w:trPr",
                                                            "w:tcPr",          "w:tblStylePr"};
constexpr std::initializer_list<const char*> kRunPropertiesOrder = {"w:rStyle",
                                                                    "w:rFonts",
                                                                    "w:b",
                                                                    "w:bCs",
                                                                    "w:i",
                                                                    "w:iCs",
                                                                    "w:caps",
                                                                    "w:smallCaps",
                                                                    "w:strike",
                                                                    "w:dstrike",
                                                                    "w:outline",
                                                                    "w:shadow",
                                                                    "w:emboss",
                                                                    "w:imprint",
                                                                    "w:noProof",
                                                                    "w:snapToGrid",
                                                                    "w:vanish",
                                                                    "w:webHidden",
                                                                    "w:color",
                                                                    "w:spacing",
                                                                    "w:w",
                                                                    "w:kern",
                                                                    "w:position",
                                                                    "w:sz",
                                                                    "w:szCs",
                                                                    "w:highlight",
                                                                    "w:u",
                                                                    "w:effect",
                                                                    "w:bdr",
                                                                    "w:shd",
                                                                    "w:fitText",
                                                                    "w:vertAlign",
                                                                    "w:rtl",
                                                                    "w:cs",
                                                                    "w:em",
                                                                    "w:lang",
                                                                    "w:eastAsianLayout",
                                                                    "w:specVanish",
                                                                    "w:oMath"};

int rank(std::initializer_list<const char*> order, const char* name) {
    int i = 0;
    for (const char* o : order) {
        if (std::strcmp(o, name) == 0) return i;
        ++i;
    }
    return int(order.size());
}

// The child of that name, added at its place in the schema's order when missing.
pugi::xml_node ordered_child(pugi::xml_node parent, const char* name,
                             std::initializer_list<const char*> order) {
    if (pugi::xml_node existing = parent.child(name)) return existing;
    const int mine = rank(order, name);
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && rank(order, c.name()) > mine) {
            return parent.insert_child_before(name, c);
        }
    }
    return parent.append_child(name);
}

void set_attribute(pugi::xml_node node, const char* name, const char* value) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) a = node.append_attribute(name);
    a.set_value(value);
}

pugi::xml_node find_style(pugi::xml_node styles, const char* style_name) {
    for (pugi::xml_node s : styles.children("w:style")) {
        if (std::strcmp(s.child("w:name").attribute("w:val").value(), style_name) == 0) return s;
    }
    return {};
}

}  // namespace

void apply_docx_default_style(docx::DocxDocument& document) noexcept {
    try {
        pugi::xml_node style = find_style(document.styles().document_element(), "Normal");
        if (!style) return;
        pugi::xml_node rpr = ordered_child(style, "w:rPr", kStyleOrder);
        pugi::xml_node fonts = ordered_child(rpr, "w:rFonts", kRunPropertiesOrder);
        if (!fonts) return;
        // A theme font would win over the named one, so it goes.
        fonts.remove_attribute("w:asciiTheme");
        fonts.remove_attribute("w:hAnsiTheme");
        set_attribute(fonts, "w:ascii", kFont);
        set_attribute(fonts, "w:hAnsi", kFont);

        fonts.remove_attribute("w:eastAsiaTheme");
        set_attribute(fonts, "w:eastAsia", kFont);

        // Sizes are stored in half points.
        set_attribute(ordered_child(rpr, "w:sz", kRunPropertiesOrder), "w:val", "22");
    } catch (...) {
        // Only allocation can fail here; the document keeps the template's style.
    }
}

}  // namespace lx
