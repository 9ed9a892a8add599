#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <string>

namespace lx::docx {

// Automatic paragraph numbering as a reader sees it: the definitions of the numbering part,
// the numbering the paragraph styles carry, and the counters of each list as the document is
// read in order. As in Word, the lists (w:num) of one definition (w:abstractNum) count on
// together; a list that overrides a level's start restarts the shared count where it first
// numbers a paragraph at that level, and the lists count on from there.
class ListNumbering {
public:
    static constexpr int kLevels = 9;

    // Either part may be empty (a document without numbering or without styles).
    ListNumbering(const QByteArray& numbering_xml, const QByteArray& styles_xml);

    // The number text of a paragraph followed by its suffix (tab, space or nothing), advancing
    // the counters of its list; empty when the paragraph is not numbered. style_id is the
    // paragraph's style (empty for the default one); num_id and level come from its own
    // numbering properties when it has them.
    bool has_lists() const { return !nums_.empty(); }

    QString paragraph_label(const std::string& style_id, const std::optional<std::string>& num_id,
                            std::optional<int> level);

    struct Level {
        int start = 1;
        std::string format = "decimal";
        std::optional<std::string> text;
        std::optional<int> restart;  // w:lvlRestart: restart after this (1-based) level; 0 never
        const char* suffix = "\t";   // tab, space or nothing
        bool legal = false;          // every number of the text in decimal
        std::string style;           // the paragraph style linked to this level
        std::string font;            // the number's own font (rFonts w:ascii), e.g. Wingdings
    };

private:
    struct Abstract {
        std::array<Level, kLevels> levels;
        std::string num_style_link;
    };
    struct Num {
        std::string abstract_id;
        std::array<std::optional<int>, kLevels> start_override;
        std::array<std::optional<Level>, kLevels> level_override;
        // Levels this list has numbered a paragraph at: an override restarts a level once.
        std::array<bool, kLevels> used{};
    };
    struct Style {
        std::string based_on;
        std::optional<std::string> num_id;
        std::optional<int> level;
    };
    struct Counters {
        std::array<int, kLevels> value{};
        std::array<bool, kLevels> started{};
    };

    void read_numbering(const QByteArray& xml);
    void read_styles(const QByteArray& xml);
    // The abstract definition a list uses, following numbering-style links.
    const Abstract* abstract_of(const std::string& num_id, std::string* abstract_id) const;
    const Level& level_of(const Num& num, const Abstract& abstract, int level) const;
    // The start a list's override gives a level; nothing without one.
    std::optional<int> override_start(const Num& num, int level) const;

    std::map<std::string, Abstract> abstracts_;
    std::map<std::string, Num> nums_;
    std::map<std::string, Style> styles_;
    std::string default_style_;
    std::map<std::string, Counters> counters_;
};

}  // namespace lx::docx
