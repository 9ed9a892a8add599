#pragma once

#include <optional>
#include <string_view>

namespace lx::docx {

// The Unicode character a symbol (w:sym) of a decorative font stands for. Word writes the
// font's own code either as it is (0x20-0xFF) or moved into the private range (0xF020-0xF0FF).
// Symbol maps to its standard characters (Greek, mathematics); Wingdings to the nearest
// symbols. A code outside the private range is taken as the character itself, whatever the
// font. Nothing when the font is not known or the code has no character.
std::optional<char32_t> symbol_character(std::string_view font, char32_t code);

// Symbol and Wingdings: the fonts whose codes have known characters.
bool is_known_symbol_font(std::string_view font);

// Text typed in a run of a symbol font keeps the font's codes in the private range: replaces
// each one (U+F020-U+F0FF) in utf8 from byte `from` on by its character, or by U+FFFD when it
// has none, and returns how many had none.
int map_symbol_font_text(std::string_view font, std::string& utf8, size_t from);

}  // namespace lx::docx
