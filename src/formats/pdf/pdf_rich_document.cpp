#include "formats/pdf/pdf_rich_document.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>

#include "formats/pdf/pdf_layout.h"
#include "formats/pdf/pdf_text_pages.h"

namespace lx {

namespace {

constexpr double kTol = 2.0;  // points within which rules count as one position

// A line of the body, its characters and the edges of the column it stands in.
struct BodyLine {
    int page = 0;  // index into the pages
    QList<PdfChar> chars;
    PdfRect box;
    double baseline = 0;
    double size = 0;
    double left = 0;   // the column's left edge on its page
    double right = 0;  // and its right edge
    bool in_cell = false;
    bool column_break = false;  // it starts the next column where the one before ended short
};

struct FlowItem {
    enum Kind { Line, Table, Image, Ocr } kind = Line;
    BodyLine line;
    RichTable table;
    Picture picture;
    QList<RichParagraph> paragraphs;
    int page = -1;  // of a table or picture, with its box
    PdfRect box;
    ColumnSection columns;  // the columns of the part of the page it stands in
};

double em_of(double size) {
    return std::max(1.0, size);
}

bool is_space(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0xA0;
}

// ---- styles -------------------------------------------------------------------------------

struct StyleContext {
    double body_size = 0;
    QList<PdfRule> underlines;   // this page's rules that are no table's
    QList<FontFamily> families;  // the look of each of the page's fonts
};

// The look of a font by its name, else by its flags; a name of none of these looks (and
// 微软雅黑 itself) is the template's.
FontFamily family_of(const PdfFont& font) {
    static const QList<std::pair<QRegularExpression, FontFamily>> names = [] {
        const auto re = [](const char* p) {
            return QRegularExpression(QString::fromUtf8(p),
                                      QRegularExpression::CaseInsensitiveOption);
        };
        return QList<std::pair<QRegularExpression, FontFamily>>{
            {re("yahei|微软雅黑"), FontFamily::Default},
            {re("fangsong|仿宋|fs_gb2312"), FontFamily::FangSong},
            {re("kaiti|楷体|stkaiti|kai_gb2312"), FontFamily::Kai},
            {re("mono|courier|consol|menlo|^cmtt|^sfmtt"), FontFamily::Mono},
            {re("hei|黑体|gothic|sans|arial|helvet|verdana|tahoma|calibri|segoe|roboto|"
                "^cmss|^sfss"),
             FontFamily::Sans},
            {re("song|宋体|ming|serif|times|georgia|cambria|garamond|palatino|minion|"
                "^cmr|^cmbx|^cmti|^sfrm|^sfbx|^sfti|lmroman|nimbusrom|mincho"),
             FontFamily::Serif},
        };
    }();
    for (const auto& [re, family] : names) {
        if (re.match(font.name).hasMatch()) return family;
    }
    if (font.mono) return FontFamily::Mono;
    if (font.serif) return FontFamily::Serif;
    return FontFamily::Default;
}

RunStyle style_of(const PdfChar& c, const PdfPageModel& page, const StyleContext& sc) {
    RunStyle s;
    if (c.font >= 0 && c.font < page.fonts.size()) {
        s.bold = page.fonts[c.font].bold;
        s.italic = page.fonts[c.font].italic;
        // A character sets the look of its own script only; a run takes the other's from
        // the characters it joins.
        (is_cjk(c.c) ? s.east_asian_family : s.latin_family) =
            c.font < sc.families.size() ? sc.families[c.font] : family_of(page.fonts[c.font]);
    }
    if (c.stroked) s.bold = true;
    if (sc.body_size > 0 && std::abs(c.size - sc.body_size) > 0.6) {
        s.size_pt = std::round(c.size * 2) / 2;
    }
    const unsigned r = (c.rgb >> 16) & 0xFF, g = (c.rgb >> 8) & 0xFF, b = c.rgb & 0xFF;
    if (std::max({r, g, b}) > 0x30) s.rgb = c.rgb;
    const double em = em_of(c.size);
    for (const PdfRule& u : sc.underlines) {
        const double y = u.box.y_mid();
        if (y >= c.baseline - 0.05 * em && y <= c.baseline + 0.35 * em &&
            c.box.x_mid() >= u.box.x0 && c.box.x_mid() <= u.box.x1) {
            s.underline = true;
            break;
        }
    }
    return s;
}

// Whether text in `next` can join a run in `style`: the same formatting, and each script's
// look the same where both give one.
bool joins(RunStyle style, const RunStyle& next) {
    const auto fits = [](FontFamily a, FontFamily b) {
        return a == b || a == FontFamily::Default || b == FontFamily::Default;
    };
    if (!fits(style.latin_family, next.latin_family) ||
        !fits(style.east_asian_family, next.east_asian_family))
        return false;
    style.latin_family = next.latin_family;
    style.east_asian_family = next.east_asian_family;
    return style == next;
}

void append_text(QList<TextRun>& runs, const QString& text, const RunStyle& style) {
    if (!runs.isEmpty() && runs.last().field == RunField::None && joins(runs.last().style, style)) {
        RunStyle& s = runs.last().style;
        if (s.latin_family == FontFamily::Default) s.latin_family = style.latin_family;
        if (s.east_asian_family == FontFamily::Default)
            s.east_asian_family = style.east_asian_family;
        runs.last().text += text;
    } else {
        runs.append({text, style, RunField::None});
    }
}

int weight(const RunStyle& s) {
    return int(s.bold) + int(s.italic) + int(s.underline) + int(s.size_pt > 0) + int(bool(s.rgb));
}

// A space between two runs goes with the plainer one, so a bold word does not carry it.
void append_space(QList<TextRun>& runs, const RunStyle* next = nullptr) {
    if (runs.isEmpty()) return;
    if (next && !joins(runs.last().style, *next) && weight(*next) < weight(runs.last().style)) {
        runs.append({QStringLiteral(" "), *next, RunField::None});
        return;
    }
    runs.last().text += QLatin1Char(' ');
}

QChar last_char(const QList<TextRun>& runs) {
    for (qsizetype i = runs.size() - 1; i >= 0; --i) {
        if (!runs[i].text.isEmpty()) return runs[i].text.back();
    }
    return QChar();
}

// Appends a line's characters as runs; `joined` when it continues a line before it.
void append_line_runs(QList<TextRun>& runs, const BodyLine& line, const PdfPageModel& page,
                      const StyleContext& sc, bool joined) {
    const PdfChar* prev = nullptr;
    qsizetype first = 0;
    while (first < line.chars.size() && is_space(line.chars[first].c)) ++first;
    qsizetype end = line.chars.size();
    while (end > first && is_space(line.chars[end - 1].c)) --end;
    if (first >= end) return;
    if (joined && !runs.isEmpty()) {
        const QChar before = last_char(runs);
        const char32_t next = line.chars[first].c;
        // A hyphen that broke a word closes up before a lowercase letter.
        QString& tail = runs.last().text;
        if (before == QLatin1Char('-') && tail.size() >= 2 && tail[tail.size() - 2].isLetter() &&
            QChar::isLower(next)) {
            tail.chop(1);
        } else if (!before.isNull() && !before.isSpace() && !is_cjk(before.unicode()) &&
                   !is_cjk(next)) {
            append_space(runs);
        }
    }
    // After the space or hyphen that joins it: the text before stays in its column.
    if (line.column_break) runs.append({QString(), {}, RunField::ColumnBreak});
    bool pending = false;  // a space waits for the style of the text after it
    for (qsizetype i = first; i < end; ++i) {
        const PdfChar& c = line.chars[i];
        if (is_space(c.c)) {
            // A space as wide as a character between two CJK characters is an ideographic one.
            const bool wide = c.box.width() >= 0.7 * em_of(c.size) && prev && is_cjk(prev->c) &&
                              i + 1 < end && is_cjk(line.chars[i + 1].c);
            if (wide) {
                append_text(runs, QString(QChar(0x3000)), style_of(*prev, page, sc));
            } else if (prev && !is_space(prev->c)) {
                pending = true;
            }
            prev = &c;
            continue;
        }
        const RunStyle style = style_of(c, page, sc);
        if (prev && !is_space(prev->c)) {
            const double em = em_of(std::max(prev->size, c.size));
            const double gap = c.box.x0 - prev->box.x1;
            const bool a = is_cjk(prev->c), b = is_cjk(c.c);
            if ((a && b) ? false : (a || b) ? gap >= 0.25 * em : gap >= 0.15 * em) pending = true;
        }
        if (pending) append_space(runs, &style);
        pending = false;
        append_text(runs, QString::fromUcs4(&c.c, 1), style);
        prev = &c;
    }
}

QString chars_text(const QList<PdfChar>& chars) {
    PdfLine l;
    l.chars = chars;
    return line_text(l).trimmed();
}

double dominant_size(const QList<PdfChar>& chars) {
    return most_common_size(chars, true);
}

// ---- running headers and footers -----------------------------------------------------------

const QRegularExpression& page_number_pattern() {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:第\\s*(\\d+)\\s*页(?:\\s*[/"
                       "／,，]?\\s*共\\s*(\\d+)\\s*页)?|[-–—]\\s*(\\d+)\\s*[-–—]|"
                       "(\\d+)\\s*[/／]\\s*(\\d+)|(?:page\\s*)?(\\d+)(?:\\s*of\\s*(\\d+))?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The runs of a running line: a number that follows the page becomes a PAGE field, one equal
// to the page count a NUMPAGES field.
QList<TextRun> running_runs(const QString& text, int page_number, int page_count) {
    QList<TextRun> runs;
    static const QRegularExpression number(QStringLiteral("\\d+"));
    qsizetype at = 0;
    bool page_done = false;
    for (auto it = number.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int value = m.captured().toInt();
        RunField field = RunField::None;
        if (!page_done && value == page_number) {
            field = RunField::Page;
            page_done = true;
        } else if (page_done && value == page_count) {
            field = RunField::NumPages;
        }
        if (field == RunField::None) continue;
        if (m.capturedStart() > at) runs.append({text.mid(at, m.capturedStart() - at), {}, {}});
        runs.append({m.captured(), {}, field});
        at = m.capturedEnd();
    }
    if (at < text.size()) runs.append({text.mid(at), {}, {}});
    return runs;
}

struct LineRef {
    int block;
    int line;
};

// The place and shape of a line near a page's top or bottom, digits taken out.
QString running_key(const PdfLine& line, const PdfPageModel& page, bool top) {
    QString text = line_text(line).trimmed();
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    text.replace(digits, QStringLiteral("#"));
    const double y = top ? line.box.y0 : page.height - line.box.y1;
    return QStringLiteral("%1|%2|%3").arg(top ? 't' : 'b').arg(int(std::lround(y / 4))).arg(text);
}

struct Running {
    QList<QSet<qsizetype>> removed;  // per page: block * 10000 + line
    QList<RichParagraph> header;
    QList<RichParagraph> footer;
};

Running find_running(const QList<PdfPageModel>& pages) {
    Running out;
    out.removed.resize(pages.size());
    const int count = int(pages.size());
    QHash<QString, int> seen;  // key -> pages
    struct Candidate {
        int page;
        LineRef ref;
        QString key;
        bool top;
        bool alone;
        bool apart;
        QString text;
    };
    QList<Candidate> candidates;
    int with_text = 0;
    for (int p = 0; p < count; ++p) {
        const PdfPageModel& page = pages[p];
        if (!page.has_text()) continue;
        ++with_text;
        QSet<QString> keys;
        // The two highest and the two lowest rows of the page are where running lines stand.
        QList<double> baselines;
        for (const PdfBlock& b : page.blocks) {
            for (const PdfLine& l : b.lines) baselines.append(l.baseline);
        }
        std::sort(baselines.begin(), baselines.end());
        QList<double> rows;
        for (double y : baselines) {
            if (rows.isEmpty() || y - rows.last() > 2) rows.append(y);
        }
        // The page's usual gap between one row and the next.
        double usual_gap = 0;
        {
            QList<std::pair<double, double>> spans;  // rows' tops and bottoms
            for (const PdfBlock& ob : page.blocks) {
                for (const PdfLine& l : ob.lines) spans.append({l.box.y0, l.box.y1});
            }
            std::sort(spans.begin(), spans.end());
            QList<double> gaps;
            for (qsizetype i = 1; i < spans.size(); ++i) {
                const double g = spans[i].first - spans[i - 1].second;
                if (g > 0) gaps.append(g);
            }
            if (!gaps.isEmpty()) {
                std::sort(gaps.begin(), gaps.end());
                usual_gap = gaps[gaps.size() / 2];
            }
        }
        const double top_limit =
            rows.size() > 1 ? rows[std::min<qsizetype>(1, rows.size() - 1)] : -1;
        const double bottom_limit =
            rows.size() > 1 ? rows[std::max<qsizetype>(0, rows.size() - 2)] : 1e9;
        for (int b = 0; b < page.blocks.size(); ++b) {
            for (int l = 0; l < page.blocks[b].lines.size(); ++l) {
                const PdfLine& line = page.blocks[b].lines[l];
                const bool top = line.baseline <= top_limit + 2 && line.box.y1 <= 0.4 * page.height;
                const bool bottom =
                    line.baseline >= bottom_limit - 2 && line.box.y0 >= 0.6 * page.height;
                if (!top && !bottom) continue;
                const QString text = line_text(line).trimmed();
                if (text.isEmpty()) continue;
                // A running line stands apart from the text: the gap to the nearest line
                // toward the middle is wider than its own height and than the page's usual
                // gap between lines (the same letter printed on every page is body text).
                double gap = 1e9;
                for (const PdfBlock& ob : page.blocks) {
                    for (const PdfLine& other : ob.lines) {
                        if (top && other.box.y0 >= line.box.y1 - 0.5)
                            gap = std::min(gap, other.box.y0 - line.box.y1);
                        if (!top && other.box.y1 <= line.box.y0 + 0.5)
                            gap = std::min(gap, line.box.y0 - other.box.y1);
                    }
                }
                const bool apart = gap >= line.box.height() && gap >= 1.3 * usual_gap + 2;
                const QString key = running_key(line, page, top);
                // Alone on its row: a number in a table's last row is no page number.
                bool alone = true;
                for (const PdfBlock& ob : page.blocks) {
                    for (const PdfLine& other : ob.lines) {
                        if (&other != &line && std::abs(other.baseline - line.baseline) < 2 &&
                            (other.box.x0 > line.box.x1 || other.box.x1 < line.box.x0)) {
                            alone = false;
                        }
                    }
                }
                if (!apart && !alone) continue;
                candidates.append({p, {b, l}, key, top, alone, apart, text});
                if (!keys.contains(key)) {
                    keys.insert(key);
                    ++seen[key];
                }
            }
        }
    }
    QSet<QString> header_keys, footer_keys;
    for (const Candidate& c : candidates) {
        const bool repeated =
            c.apart && with_text >= 2 && seen.value(c.key) >= std::max(2, (with_text + 1) / 2);
        // Alone, in a page number's form, and this page's number.
        static const QRegularExpression first_number(QStringLiteral("\\d+"));
        const bool number = c.alone && page_number_pattern().match(c.text).hasMatch() &&
                            first_number.match(c.text).captured().toInt() == pages[c.page].number;
        if (!repeated && !number) continue;
        out.removed[c.page].insert(qsizetype(c.ref.block) * 10000 + c.ref.line);
        QSet<QString>& keys = c.top ? header_keys : footer_keys;
        if (keys.contains(c.key)) continue;
        keys.insert(c.key);
        RichParagraph para;
        para.runs = running_runs(c.text, pages[c.page].number, count);
        para.align = ParagraphAlign::Center;
        const PdfLine& line = pages[c.page].blocks[c.ref.block].lines[c.ref.line];
        if (line.box.x0 < 0.3 * pages[c.page].width && line.box.x1 < 0.6 * pages[c.page].width) {
            para.align = ParagraphAlign::Left;
        } else if (line.box.x0 > 0.4 * pages[c.page].width) {
            para.align = ParagraphAlign::Right;
        }
        (c.top ? out.header : out.footer).append(para);
    }
    return out;
}

// ---- tables from rules ----------------------------------------------------------------------

QList<double> cluster(QList<double> values) {
    std::sort(values.begin(), values.end());
    QList<double> out;
    QList<double> group;
    for (double v : values) {
        if (!group.isEmpty() && v - group.last() > kTol) {
            out.append(std::accumulate(group.begin(), group.end(), 0.0) / double(group.size()));
            group.clear();
        }
        group.append(v);
    }
    if (!group.isEmpty()) {
        out.append(std::accumulate(group.begin(), group.end(), 0.0) / double(group.size()));
    }
    return out;
}

struct FoundTable {
    PdfRect box;
    QList<double> xs;
    QList<double> ys;
    QList<PdfRule> h;
    QList<PdfRule> v;
};

int find_root(QList<int>& parent, int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

// Groups of crossing horizontal and vertical rules with at least two of each: table grids.
QList<FoundTable> find_tables(const QList<PdfRule>& rules, QList<PdfRule>* loose) {
    // A page of thousands of straight strokes is a drawing (a map, a chart), not a table.
    constexpr int kMaxRules = 2000;
    const int n = int(rules.size());
    if (n > kMaxRules) return {};
    QList<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            const PdfRect& p = rules[a].box;
            const PdfRect& q = rules[b].box;
            if (p.x0 <= q.x1 + kTol && q.x0 <= p.x1 + kTol && p.y0 <= q.y1 + kTol &&
                q.y0 <= p.y1 + kTol) {
                parent[find_root(parent, a)] = find_root(parent, b);
            }
        }
    }
    QHash<int, FoundTable> groups;
    for (int i = 0; i < n; ++i) {
        FoundTable& t = groups[find_root(parent, i)];
        (rules[i].horizontal() ? t.h : t.v).append(rules[i]);
    }
    QList<FoundTable> out;
    for (FoundTable& t : groups) {
        QList<double> xs, ys;
        for (const PdfRule& r : t.v) xs.append(r.box.x_mid());
        for (const PdfRule& r : t.h) ys.append(r.box.y_mid());
        t.xs = cluster(xs);
        t.ys = cluster(ys);
        // Double rules a hair apart are one.
        const auto thin_out = [](QList<double>& v) {
            for (qsizetype i = 1; i < v.size();) {
                if (v[i] - v[i - 1] < 4) {
                    v.remove(i);
                } else {
                    ++i;
                }
            }
        };
        thin_out(t.xs);
        thin_out(t.ys);
        if (t.xs.size() < 2 || t.ys.size() < 2 || (t.xs.size() - 1) * (t.ys.size() - 1) < 2) {
            for (const PdfRule& r : t.h) loose->append(r);
            continue;
        }
        t.box = {t.xs.first(), t.ys.first(), t.xs.last(), t.ys.last()};
        out.append(t);
    }
    std::sort(out.begin(), out.end(),
              [](const FoundTable& a, const FoundTable& b) { return a.box.y0 < b.box.y0; });
    return out;
}

bool vertical_at(const FoundTable& t, double x, double y0, double y1) {
    for (const PdfRule& r : t.v) {
        if (std::abs(r.box.x_mid() - x) <= kTol && r.box.y0 <= y0 + kTol && r.box.y1 >= y1 - kTol)
            return true;
    }
    return false;
}

bool horizontal_at(const FoundTable& t, double y, double x0, double x1) {
    for (const PdfRule& r : t.h) {
        if (std::abs(r.box.y_mid() - y) <= kTol && r.box.x0 <= x0 + kTol && r.box.x1 >= x1 - kTol)
            return true;
    }
    return false;
}

// The paragraphs of a cell from its lines, top to bottom: one paragraph, a new one where the
// gap between two lines is clearly wider than the cell's line pitch.
double text_right(const BodyLine& l);

// How a cell's paragraph stands between the cell's rules `x0` and `x1`, from its rows' left
// and right ends: centred when the two gaps are alike, to the right when the right one is
// the cell's padding and the left one more.
ParagraphAlign cell_align(const QList<std::pair<double, double>>& rows, double x0, double x1) {
    if (rows.isEmpty() || x1 <= x0) return ParagraphAlign::Left;
    constexpr double kPadding = 8;  // Word's 5.4 pt and a little
    bool centre = true, right = true;
    for (const auto& [left, end] : rows) {
        const double l = left - x0, r = x1 - end;
        centre = centre && l > kPadding && r > kPadding &&
                 std::abs(l - r) <= std::max(4.0, 0.15 * (l + r));
        right = right && r <= kPadding && l > kPadding + 3;
    }
    return centre ? ParagraphAlign::Center : right ? ParagraphAlign::Right : ParagraphAlign::Left;
}

// `x0`, `x1`: the cell's rules, when it has them (the paragraphs take their alignment).
QList<RichParagraph> cell_paragraphs(QList<BodyLine> lines, const PdfPageModel& page,
                                     const StyleContext& sc, double x0 = 0, double x1 = 0) {
    std::sort(lines.begin(), lines.end(), [](const BodyLine& a, const BodyLine& b) {
        if (std::abs(a.baseline - b.baseline) > 0.3 * em_of(a.size)) return a.baseline < b.baseline;
        return a.box.x0 < b.box.x0;
    });
    QList<RichParagraph> out;
    double pitch = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const double p = lines[i].baseline - lines[i - 1].baseline;
        if (p > 0.3 * em_of(lines[i].size) && (pitch == 0 || p < pitch)) pitch = p;
    }
    const BodyLine* prev = nullptr;
    QList<std::pair<double, double>> rows;  // of the paragraph being built
    const auto set_align = [&] {
        if (!out.isEmpty()) out.last().align = cell_align(rows, x0, x1);
        rows.clear();
    };
    for (const BodyLine& l : lines) {
        const double em = em_of(l.size);
        const bool same_row = prev && std::abs(l.baseline - prev->baseline) <= 0.3 * em;
        const bool gap =
            prev && !same_row && pitch > 0 && l.baseline - prev->baseline > 1.4 * pitch;
        if (!prev || gap) {
            set_align();
            out.append(RichParagraph{});
        }
        append_line_runs(out.last().runs, l, page, sc, prev != nullptr);
        if (same_row && !rows.isEmpty()) {
            rows.last().first = std::min(rows.last().first, l.box.x0);
            rows.last().second = std::max(rows.last().second, text_right(l));
        } else {
            rows.append({l.box.x0, text_right(l)});
        }
        prev = &l;
    }
    set_align();
    if (out.isEmpty()) out.append(RichParagraph{});
    return out;
}

// The width of the widest piece of a line that Word will not break: the characters between
// spaces, a CJK character on its own.
double widest_word(const QList<PdfChar>& chars) {
    double widest = 0;
    double start = 0, end = 0;
    bool open = false;
    for (const PdfChar& c : chars) {
        if (is_space(c.c) || is_cjk(c.c)) {
            if (open) widest = std::max(widest, end - start);
            open = false;
            if (is_cjk(c.c)) widest = std::max(widest, c.box.width());
            continue;
        }
        if (!open) start = c.box.x0;
        end = std::max(open ? end : c.box.x1, c.box.x1);
        open = true;
    }
    if (open) widest = std::max(widest, end - start);
    return widest;
}

// Widths that keep each column's widest word on one line: Word pads a cell by 5.4 pt on each
// side and the substitute for the source's font may set a word some 15 % wider, so a
// column narrower than that takes the room from columns that have more than they need. The
// table keeps its total width where the others can give enough.
void fit_widest_words(QList<double>& widths, const QList<double>& words) {
    constexpr double kPadding = 2 * 5.4;
    const qsizetype n = std::min(widths.size(), words.size());
    QList<double> need(n);
    double deficit = 0, surplus = 0;
    for (qsizetype i = 0; i < n; ++i) {
        need[i] = words[i] > 0 ? 1.15 * words[i] + kPadding : 0;
        if (widths[i] < need[i]) {
            deficit += need[i] - widths[i];
        } else {
            surplus += widths[i] - need[i];
        }
    }
    if (deficit <= 0) return;
    const double give = std::min(1.0, surplus > 0 ? deficit / surplus : 0);
    for (qsizetype i = 0; i < n; ++i) {
        if (widths[i] < need[i]) {
            widths[i] = need[i];
        } else {
            widths[i] -= (widths[i] - need[i]) * give;
        }
    }
}

// The table of a grid, the page's characters inside it put in their cells (taken out of
// `lines`, characters outside stay).
RichTable build_table(const FoundTable& t, QList<BodyLine>& lines, const PdfPageModel& page,
                      const StyleContext& sc) {
    const int rows = int(t.ys.size()) - 1, cols = int(t.xs.size()) - 1;
    // The cells: for each row, the column where each cell starts and how many it spans.
    struct Cell {
        int row, col, span;
        VMerge vmerge = VMerge::None;
        QList<BodyLine> lines;
    };
    QList<Cell> cells;
    QList<QList<int>> at(rows, QList<int>(cols, -1));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols;) {
            int e = c;
            while (e + 1 < cols && !vertical_at(t, t.xs[e + 1], t.ys[r], t.ys[r + 1])) ++e;
            const int idx = int(cells.size());
            cells.append({r, c, e - c + 1, VMerge::None, {}});
            for (int k = c; k <= e; ++k) at[r][k] = idx;
            c = e + 1;
        }
    }
    // A cell with no rule above it, under a cell of the same columns, continues that one.
    QList<int> owner(cells.size());
    std::iota(owner.begin(), owner.end(), 0);
    for (Cell& cell : cells) {
        if (cell.row == 0) continue;
        const int above = at[cell.row - 1][cell.col];
        const Cell& a = cells[above];
        if (a.col != cell.col || a.span != cell.span) continue;
        const double mid0 = t.xs[cell.col] + kTol, mid1 = t.xs[cell.col + cell.span] - kTol;
        if (horizontal_at(t, t.ys[cell.row], mid0, mid1)) continue;
        cell.vmerge = VMerge::Continue;
        owner[&cell - cells.data()] = owner[above];
        if (cells[owner[above]].vmerge == VMerge::None)
            cells[owner[above]].vmerge = VMerge::Restart;
    }
    // Characters go to the cell under their middle (a merged cell's text to its first row).
    for (qsizetype i = 0; i < lines.size();) {
        BodyLine& line = lines[i];
        QHash<int, QList<PdfChar>> parts;
        QList<PdfChar> rest;
        for (const PdfChar& ch : line.chars) {
            const double x = ch.box.x_mid(), y = ch.box.y_mid();
            int r = -1, c = -1;
            for (int k = 0; k < rows; ++k) {
                if (y >= t.ys[k] && y < t.ys[k + 1]) r = k;
            }
            for (int k = 0; k < cols; ++k) {
                if (x >= t.xs[k] && x < t.xs[k + 1]) c = k;
            }
            if (r < 0 || c < 0) {
                rest.append(ch);
            } else {
                parts[owner[at[r][c]]].append(ch);
            }
        }
        if (parts.isEmpty()) {
            ++i;
            continue;
        }
        for (auto it = parts.begin(); it != parts.end(); ++it) {
            BodyLine piece = line;
            piece.chars = it.value();
            piece.in_cell = true;
            piece.box = piece.chars.first().box;
            for (const PdfChar& ch : piece.chars) piece.box.unite(ch.box);
            cells[it.key()].lines.append(piece);
        }
        if (rest.isEmpty()) {
            lines.removeAt(i);
        } else {
            line.chars = rest;
            line.box = rest.first().box;
            for (const PdfChar& ch : rest) line.box.unite(ch.box);
            ++i;
        }
    }
    RichTable table;
    table.ruled = true;
    for (int c = 0; c < cols; ++c) table.column_widths_pt.append(t.xs[c + 1] - t.xs[c]);
    QList<double> words(cols, 0);
    for (const Cell& cell : cells) {
        if (cell.span != 1) continue;
        for (const BodyLine& l : cell.lines)
            words[cell.col] = std::max(words[cell.col], widest_word(l.chars));
    }
    fit_widest_words(table.column_widths_pt, words);
    for (int r = 0; r < rows; ++r) table.row_heights_pt.append(t.ys[r + 1] - t.ys[r]);
    table.rows.resize(rows);
    for (const Cell& cell : cells) {
        TableCell out;
        out.col_span = cell.span;
        out.vmerge = cell.vmerge;
        out.paragraphs =
            cell.vmerge == VMerge::Continue
                ? QList<RichParagraph>{RichParagraph{}}
                : cell_paragraphs(cell.lines, page, sc, t.xs[cell.col], t.xs[cell.col + cell.span]);
        // Text as far from the rule above as from the rule below, clearly apart from both,
        // stands in the middle (a merged cell's rows are left as they are).
        if (cell.vmerge == VMerge::None && !cell.lines.isEmpty()) {
            double top = 1e9, bottom = -1e9;
            for (const BodyLine& l : cell.lines) {
                top = std::min(top, l.box.y0);
                bottom = std::max(bottom, l.box.y1);
            }
            const double above = top - t.ys[cell.row], below = t.ys[cell.row + 1] - bottom;
            out.v_centre = above > 3 && below > 3 &&
                           std::abs(above - below) <= std::max(1.5, 0.25 * (above + below));
        }
        table.rows[cell.row].cells.append(out);
    }
    // A row's text at one height: centred only where every cell with text of its own is.
    for (TableRow& row : table.rows) {
        bool all = true;
        for (const TableCell& c : row.cells) {
            const bool text = !c.paragraphs.isEmpty() && !c.paragraphs.first().runs.isEmpty();
            if (c.vmerge == VMerge::None && text && !c.v_centre) all = false;
        }
        for (TableCell& c : row.cells) c.v_centre = c.v_centre && all;
    }
    return table;
}

// ---- tables between horizontal rules ---------------------------------------------------------

// Two or more wide horizontal rules of the same extent with nothing crossing them: the top,
// middle and bottom rules of a table ruled only across (a three-line table).
QList<PdfRect> rule_bands(const QList<PdfRule>& loose, double page_width) {
    QList<PdfRect> wide;
    for (const PdfRule& r : loose) {
        if (r.horizontal() && r.box.width() >= 0.25 * page_width) wide.append(r.box);
    }
    std::sort(wide.begin(), wide.end(),
              [](const PdfRect& a, const PdfRect& b) { return a.y0 < b.y0; });
    QList<PdfRect> bands;
    QList<bool> used(wide.size(), false);
    for (qsizetype i = 0; i < wide.size(); ++i) {
        if (used[i]) continue;
        PdfRect band = wide[i];
        int count = 1;
        for (qsizetype j = i + 1; j < wide.size(); ++j) {
            if (used[j] || std::abs(wide[j].x0 - wide[i].x0) > 3 ||
                std::abs(wide[j].x1 - wide[i].x1) > 3) {
                continue;
            }
            used[j] = true;
            band.unite(wide[j]);
            ++count;
        }
        if (count >= 2 && band.height() > 6) bands.append(band);
    }
    return bands;
}

// The table of the text between a band's rules: columns where the characters of all its rows
// leave a gap of most of an em, rows by baseline. Empty when that gives fewer than two rows or
// columns; the characters it takes leave `blocks`.
std::optional<RichTable> band_table(const PdfRect& band, QList<QList<BodyLine>>& blocks,
                                    const PdfPageModel& page, const StyleContext& sc) {
    QList<PdfChar> chars;
    double size = 0;
    for (const QList<BodyLine>& lines : blocks) {
        for (const BodyLine& l : lines) {
            if (l.box.y_mid() <= band.y0 || l.box.y_mid() >= band.y1 || l.box.x1 <= band.x0 ||
                l.box.x0 >= band.x1)
                continue;
            for (const PdfChar& c : l.chars) {
                if (!is_space(c.c)) chars.append(c);
            }
            size = std::max(size, l.size);
        }
    }
    if (chars.size() < 4) return std::nullopt;
    const double em = em_of(size);
    // Columns: the characters' widths merged where less than 0.8 em apart.
    QList<std::pair<double, double>> spans;
    for (const PdfChar& c : chars) spans.append({c.box.x0, c.box.x1});
    std::sort(spans.begin(), spans.end());
    QList<std::pair<double, double>> cols;
    for (const auto& sp : spans) {
        if (!cols.isEmpty() && sp.first < cols.last().second + 0.8 * em) {
            cols.last().second = std::max(cols.last().second, sp.second);
        } else {
            cols.append(sp);
        }
    }
    // Rows: the baselines of full-size characters (a superscript joins the row under it).
    QList<double> baselines;
    for (const PdfChar& c : chars) {
        if (c.size >= 0.8 * size) baselines.append(c.baseline);
    }
    std::sort(baselines.begin(), baselines.end());
    QList<double> rows;
    for (double y : baselines) {
        if (rows.isEmpty() || y - rows.last() > 0.3 * em) rows.append(y);
    }
    if (cols.size() < 2 || rows.size() < 2) return std::nullopt;
    const auto row_of = [&rows, em](double y) {
        for (qsizetype r = 0; r < rows.size(); ++r) {
            if (rows[r] >= y - 0.3 * em) return r;
        }
        return rows.size() - 1;
    };
    const auto col_of = [&cols](double x) {
        for (qsizetype c = cols.size() - 1; c >= 0; --c) {
            if (x >= cols[c].first - 0.01) return c;
        }
        return qsizetype(0);
    };
    QList<QList<BodyLine>> cells(rows.size() * cols.size());
    for (QList<BodyLine>& lines : blocks) {
        for (qsizetype i = 0; i < lines.size();) {
            BodyLine& l = lines[i];
            if (l.box.y_mid() <= band.y0 || l.box.y_mid() >= band.y1 || l.box.x1 <= band.x0 ||
                l.box.x0 >= band.x1) {
                ++i;
                continue;
            }
            QHash<qsizetype, QList<PdfChar>> parts;
            for (const PdfChar& c : l.chars) {
                parts[row_of(c.baseline) * cols.size() + col_of(c.box.x_mid())].append(c);
            }
            for (auto it = parts.begin(); it != parts.end(); ++it) {
                BodyLine piece = l;
                piece.chars = it.value();
                piece.in_cell = true;
                cells[it.key()].append(piece);
            }
            lines.removeAt(i);
        }
    }
    RichTable table;
    table.ruled = false;
    for (qsizetype c = 0; c < cols.size(); ++c) {
        const double next = c + 1 < cols.size() ? cols[c + 1].first : band.x1;
        table.column_widths_pt.append(next - (c == 0 ? band.x0 : cols[c].first));
    }
    QList<double> words(cols.size(), 0);
    for (qsizetype k = 0; k < cells.size(); ++k) {
        for (const BodyLine& l : cells[k]) {
            double& w = words[k % cols.size()];
            w = std::max(w, widest_word(l.chars));
        }
    }
    fit_widest_words(table.column_widths_pt, words);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        TableRow row;
        for (qsizetype c = 0; c < cols.size(); ++c) {
            TableCell cell;
            cell.paragraphs = cell_paragraphs(cells[r * cols.size() + c], page, sc);
            row.cells.append(cell);
        }
        table.rows.append(row);
    }
    return table;
}

// ---- tables from text in a grid -------------------------------------------------------------

struct GridTable {
    PdfRect box;
    RichTable table;
};

// Rows of short pieces of text with wide gaps between them, whose pieces stand in the same
// columns from row to row, are a table without rules. The lines they take leave `blocks`.
QList<GridTable> find_grid_tables(QList<QList<BodyLine>>& blocks, const PdfPageModel& page,
                                  const StyleContext& sc) {
    struct Ref {
        int block;
        int line;
    };
    QList<Ref> refs;
    for (int b = 0; b < blocks.size(); ++b) {
        for (int l = 0; l < blocks[b].size(); ++l) refs.append({b, l});
    }
    const auto line = [&blocks](const Ref& r) -> const BodyLine& {
        return blocks[r.block][r.line];
    };
    std::sort(refs.begin(), refs.end(),
              [&](const Ref& a, const Ref& b) { return line(a).baseline < line(b).baseline; });
    // Rows: pieces on one baseline, left to right.
    QList<QList<Ref>> rows;
    for (const Ref& r : refs) {
        if (!rows.isEmpty() && std::abs(line(rows.last().first()).baseline - line(r).baseline) <
                                   0.3 * em_of(line(r).size)) {
            rows.last().append(r);
        } else {
            rows.append({r});
        }
    }
    for (QList<Ref>& row : rows) {
        std::sort(row.begin(), row.end(),
                  [&](const Ref& a, const Ref& b) { return line(a).box.x0 < line(b).box.x0; });
    }
    const auto is_grid_row = [&](const QList<Ref>& row) {
        if (row.size() < 2) return false;
        for (qsizetype i = 1; i < row.size(); ++i) {
            const BodyLine& a = line(row[i - 1]);
            const BodyLine& b = line(row[i]);
            if (b.box.x0 - a.box.x1 < 1.5 * em_of(a.size)) return false;
        }
        for (const Ref& r : row) {
            if (line(r).box.width() > 0.3 * page.width) return false;  // text columns are wide
        }
        return true;
    };
    // Whether each piece of the row overlaps, in width, one column of the columns so far.
    const auto aligned = [&](const QList<PdfRect>& cols, const QList<Ref>& row) {
        int matched = 0;
        for (const Ref& r : row) {
            for (const PdfRect& c : cols) {
                if (line(r).box.x0 < c.x1 && line(r).box.x1 > c.x0) {
                    ++matched;
                    break;
                }
            }
        }
        return matched == row.size() && matched >= 2;
    };
    QList<GridTable> out;
    QSet<std::pair<int, int>> taken;
    for (qsizetype start = 0; start < rows.size();) {
        if (!is_grid_row(rows[start])) {
            ++start;
            continue;
        }
        QList<PdfRect> cols;
        for (const Ref& r : rows[start]) cols.append(line(r).box);
        qsizetype end = start + 1;
        while (end < rows.size() && is_grid_row(rows[end]) && aligned(cols, rows[end]) &&
               line(rows[end].first()).baseline - line(rows[end - 1].first()).baseline <
                   3 * em_of(line(rows[end].first()).size)) {
            for (const Ref& r : rows[end]) {
                for (PdfRect& c : cols) {
                    if (line(r).box.x0 < c.x1 && line(r).box.x1 > c.x0) c.unite(line(r).box);
                }
            }
            ++end;
        }
        // Two columns of short lines are as likely two columns of text; they make a table only
        // when the right one holds figures.
        bool figures = true;
        if (cols.size() == 2) {
            static const QRegularExpression figure(QStringLiteral("^[-+−]?[0-9.,，%％]+$"));
            for (qsizetype r = start; r < end && figures; ++r) {
                for (const Ref& ref : rows[r]) {
                    if (line(ref).box.x0 >= cols[1].x0 - 1 &&
                        !figure.match(chars_text(line(ref).chars)).hasMatch()) {
                        figures = false;
                    }
                }
            }
        }
        if (end - start < 3 || (cols.size() == 2 && !figures)) {
            ++start;
            continue;
        }
        GridTable g;
        g.table.ruled = false;
        QList<double> words(cols.size(), 0);
        g.box = cols.first();
        for (const PdfRect& c : cols) g.box.unite(c);
        for (qsizetype r = start; r < end; ++r) {
            TableRow row;
            row.cells.resize(cols.size());
            for (const Ref& ref : rows[r]) {
                for (qsizetype c = 0; c < cols.size(); ++c) {
                    if (line(ref).box.x0 < cols[c].x1 && line(ref).box.x1 > cols[c].x0) {
                        if (row.cells[c].paragraphs.isEmpty())
                            row.cells[c].paragraphs.append(RichParagraph{});
                        append_line_runs(row.cells[c].paragraphs.last().runs, line(ref), page, sc,
                                         !row.cells[c].paragraphs.last().runs.isEmpty());
                        words[c] = std::max(words[c], widest_word(line(ref).chars));
                        break;
                    }
                }
                g.box.unite(line(ref).box);
                taken.insert({ref.block, ref.line});
            }
            for (TableCell& cell : row.cells) {
                if (cell.paragraphs.isEmpty()) cell.paragraphs.append(RichParagraph{});
            }
            g.table.rows.append(row);
        }
        // Each column reaches to the next; the last is as wide as the widest before it.
        double widest = 0;
        for (qsizetype c = 0; c + 1 < cols.size(); ++c) {
            const double w = std::max(cols[c].width(), cols[c + 1].x0 - cols[c].x0);
            widest = std::max(widest, w);
            g.table.column_widths_pt.append(w);
        }
        g.table.column_widths_pt.append(std::max(cols.last().width() + 12, widest));
        fit_widest_words(g.table.column_widths_pt, words);
        out.append(g);
        start = end;
    }
    for (int b = 0; b < blocks.size(); ++b) {
        for (int l = int(blocks[b].size()) - 1; l >= 0; --l) {
            if (taken.contains({b, l})) blocks[b].removeAt(l);
        }
    }
    return out;
}

// ---- the page's flow ------------------------------------------------------------------------

// Pieces of one visual line that MuPDF gave as separate lines of a block are put together.
QList<PdfLine> merged_lines(const PdfBlock& block, const QSet<qsizetype>& removed, int b) {
    QList<PdfLine> out;
    for (int l = 0; l < block.lines.size(); ++l) {
        if (removed.contains(qsizetype(b) * 10000 + l)) continue;
        const PdfLine& line = block.lines[l];
        // White space alone (a form field's blank) is no line of text.
        if (std::all_of(line.chars.begin(), line.chars.end(),
                        [](const PdfChar& c) { return is_space(c.c) || QChar::isSpace(c.c); }))
            continue;
        if (!out.isEmpty()) {
            PdfLine& last = out.last();
            const double em = em_of(std::max(last.size, line.size));
            if (std::abs(last.baseline - line.baseline) < 0.25 * em &&
                line.box.x0 >= last.box.x1 - 1 && line.box.x0 - last.box.x1 < 3 * em) {
                last.chars += line.chars;
                last.box.unite(line.box);
                continue;
            }
        }
        out.append(line);
    }
    return out;
}

BodyLine body_line(const PdfLine& l, int page) {
    BodyLine b;
    b.page = page;
    b.chars = l.chars;
    b.box = l.box;
    b.baseline = l.baseline;
    b.size = dominant_size(l.chars);
    if (b.size <= 0) b.size = l.size;
    return b;
}

// The right end of a line's text, a closing punctuation mark that hangs past the margin left
// out.
double text_right(const BodyLine& l) {
    for (qsizetype i = l.chars.size() - 1; i >= 0; --i) {
        const PdfChar& c = l.chars[i];
        if (is_space(c.c)) continue;
        if (QChar::isPunct(c.c) && is_cjk(c.c) && i > 0) return l.chars[i - 1].box.x1;
        return c.box.x1;
    }
    return l.box.x1;
}

// Column edges of each line: the extremes of the lines on the page that share most of its
// width and stay within the gaps that separate it from the lines beside it (another column).
void set_column_edges(QList<BodyLine*>& lines, double page_width) {
    double page_left = 1e9;
    for (const BodyLine* l : lines) page_left = std::min(page_left, l->box.x0);
    bool side_by_side = false;  // any two lines beside each other: columns or a grid
    for (const BodyLine* a : lines) {
        for (const BodyLine* b : lines) {
            if (b->box.x0 > a->box.x1 + 0.5 * em_of(a->size) && b->box.y0 < a->box.y1 &&
                b->box.y1 > a->box.y0) {
                side_by_side = true;
            }
        }
    }
    for (BodyLine* a : lines) {
        const double em = em_of(a->size);
        double left_limit = -1e9, right_limit = 1e9;
        for (const BodyLine* c : lines) {
            if (std::abs(c->baseline - a->baseline) > 6 * em) continue;
            if (c->box.x0 > a->box.x1 + 0.5 * em) right_limit = std::min(right_limit, c->box.x0);
            if (c->box.x1 < a->box.x0 - 0.5 * em) left_limit = std::max(left_limit, c->box.x1);
        }
        a->left = a->box.x0;
        a->right = text_right(*a);
        for (const BodyLine* b : lines) {
            const double overlap = std::min(a->box.x1, b->box.x1) - std::max(a->box.x0, b->box.x0);
            const double narrower = std::min(a->box.width(), b->box.width());
            if (overlap <= 0.5 * narrower) continue;
            if (b->box.x0 < left_limit || b->box.x1 > right_limit) continue;
            a->left = std::min(a->left, b->box.x0);
            a->right = std::max(a->right, text_right(*b));
        }
        // A page of short lines only (a list, verses): the text area reaches as far right of
        // the page as it starts left of it, when that is clearly wider than the longest line.
        const double mirrored = page_width - page_left;
        if (!side_by_side && a->left <= page_left + em &&
            mirrored - a->right > 0.2 * (mirrored - a->left)) {
            a->right = mirrored;
        }
    }
}

// The columns each piece of a page stands in. The pieces fall into bands, each a stretch of
// the page's height that no gap runs across, and each band into stripes of the width. Bands
// one under another whose stripes each lie mostly within a stripe of their own of the other's (a
// paragraphs, a column running on below the one beside it) make one part of the page; a part
// of two to four stripes of much the same width, with gutters under a tenth of the page and
// lines of text in each, is set in that many columns. Anything else (a label beside its value,
// a note in the margin) is one column.
QList<ColumnSection> piece_columns(const QList<LayoutBlock>& shapes, const QList<bool>& text,
                                   const QList<int>& lines, double page_width) {
    const qsizetype n = shapes.size();
    QList<ColumnSection> out(n);
    double x0 = 1e9, x1 = -1e9;
    for (qsizetype i = 0; i < n; ++i) {
        if (!text[i]) continue;
        x0 = std::min(x0, shapes[i].box.x0);
        x1 = std::max(x1, shapes[i].box.x1);
    }
    if (x1 <= x0) return out;
    const double extent = x1 - x0;
    QList<qsizetype> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](qsizetype a, qsizetype b) { return shapes[a].box.y0 < shapes[b].box.y0; });
    struct Stripe {
        double x0, x1;
        int lines;
    };
    struct Part {
        QList<Stripe> stripes;
        QList<qsizetype> pieces;
    };
    QList<Part> parts;
    // Whether each stripe of `inner` lies mostly (four fifths of its width) within its own
    // stripe of `outer`: two of them within one would make columns one.
    const auto inside = [](const QList<Stripe>& inner, const QList<Stripe>& outer,
                           QList<int>* where) {
        for (const Stripe& s : inner) {
            int found = -1;
            for (int k = 0; k < outer.size(); ++k) {
                const double overlap = std::min(s.x1, outer[k].x1) - std::max(s.x0, outer[k].x0);
                if (overlap >= 0.8 * (s.x1 - s.x0)) found = k;
            }
            if (found < 0 || where->contains(found)) return false;
            where->append(found);
        }
        return true;
    };
    for (qsizetype start = 0; start < n;) {
        double bottom = shapes[order[start]].box.y1;
        qsizetype end = start + 1;
        while (end < n && shapes[order[end]].box.y0 < bottom - 0.5) {
            bottom = std::max(bottom, shapes[order[end]].box.y1);
            ++end;
        }
        Part band;
        QList<qsizetype> by_x(order.begin() + start, order.begin() + end);
        std::sort(by_x.begin(), by_x.end(),
                  [&](qsizetype a, qsizetype b) { return shapes[a].box.x0 < shapes[b].box.x0; });
        for (qsizetype k : by_x) {
            const LayoutBox& b = shapes[k].box;
            const int l = text[k] ? lines[k] : 0;
            if (!band.stripes.isEmpty() && b.x0 < band.stripes.last().x1) {
                band.stripes.last().x1 = std::max(band.stripes.last().x1, b.x1);
                band.stripes.last().lines += l;
            } else {
                band.stripes.append({b.x0, b.x1, l});
            }
            band.pieces.append(k);
        }
        start = end;
        if (!parts.isEmpty()) {
            Part& last = parts.last();
            QList<int> where;
            if (inside(band.stripes, last.stripes, &where)) {
                for (qsizetype s = 0; s < band.stripes.size(); ++s) {
                    Stripe& into = last.stripes[where[s]];
                    into.x0 = std::min(into.x0, band.stripes[s].x0);
                    into.x1 = std::max(into.x1, band.stripes[s].x1);
                    into.lines += band.stripes[s].lines;
                }
                last.pieces += band.pieces;
                continue;
            }
            where.clear();
            if (inside(last.stripes, band.stripes, &where)) {
                for (qsizetype s = 0; s < last.stripes.size(); ++s) {
                    Stripe& into = band.stripes[where[s]];
                    into.x0 = std::min(into.x0, last.stripes[s].x0);
                    into.x1 = std::max(into.x1, last.stripes[s].x1);
                    into.lines += last.stripes[s].lines;
                }
                band.pieces += last.pieces;
                last = band;
                continue;
            }
        }
        parts.append(band);
    }
    for (const Part& part : parts) {
        const QList<Stripe>& stripes = part.stripes;
        bool columns = stripes.size() >= 2 && stripes.size() <= 4;
        double widest = 0, narrowest = 1e9, gutters = 0;
        for (qsizetype c = 0; c < stripes.size() && columns; ++c) {
            const double w = stripes[c].x1 - stripes[c].x0;
            widest = std::max(widest, w);
            narrowest = std::min(narrowest, w);
            if (stripes[c].lines < 2) columns = false;
            if (c > 0) {
                const double gutter = stripes[c].x0 - stripes[c - 1].x1;
                if (gutter > 0.1 * page_width) columns = false;
                gutters += gutter;
            }
        }
        columns = columns && narrowest >= 0.2 * extent && narrowest >= 0.6 * widest &&
                  stripes.first().x0 - x0 < 0.1 * extent && x1 - stripes.last().x1 < 0.1 * extent;
        if (!columns) continue;
        const ColumnSection c{int(stripes.size()),
                              std::round(gutters / double(stripes.size() - 1))};
        for (qsizetype k : part.pieces) out[k] = c;
    }
    return out;
}

void page_flow(const PdfPageModel& page, int p, const QSet<qsizetype>& removed,
               const StyleContext& base, QList<FlowItem>& flow, StyleContext* page_style,
               bool with_pictures = true) {
    QList<PdfRule> loose;
    const QList<FoundTable> tables = find_tables(page.rules, &loose);
    StyleContext sc = base;
    for (const PdfFont& f : page.fonts) sc.families.append(family_of(f));
    // An underline lies just under the baseline of a line and no wider than it (a table's
    // rule under a caption is wider).
    for (const PdfRule& r : loose) {
        if (r.box.height() > 1.6) continue;
        bool under_text = false;
        for (const PdfBlock& b : page.blocks) {
            for (const PdfLine& l : b.lines) {
                const double em = em_of(l.size);
                const double y = r.box.y_mid();
                if (y >= l.baseline - 0.05 * em && y <= l.baseline + 0.35 * em &&
                    r.box.x0 >= l.box.x0 - 2 && r.box.x1 <= l.box.x1 + 2) {
                    under_text = true;
                }
            }
        }
        if (under_text) sc.underlines.append(r);
    }
    *page_style = sc;

    // Body lines by block, then the tables take their characters.
    QList<QList<BodyLine>> blocks;
    for (int b = 0; b < page.blocks.size(); ++b) {
        QList<BodyLine> lines;
        for (const PdfLine& l : merged_lines(page.blocks[b], removed, b)) {
            lines.append(body_line(l, p));
        }
        blocks.append(lines);
    }
    QList<RichTable> built;
    QList<PdfRect> tables_boxes;
    for (const FoundTable& t : tables) {
        // Boxes with text in fewer than two of their cells are drawings (form fields, a
        // frame), not tables.
        QSet<std::pair<int, int>> filled;
        for (const QList<BodyLine>& lines : blocks) {
            for (const BodyLine& l : lines) {
                for (const PdfChar& ch : l.chars) {
                    if (is_space(ch.c)) continue;
                    const double x = ch.box.x_mid(), y = ch.box.y_mid();
                    int r = -1, c = -1;
                    for (int k = 0; k + 1 < t.ys.size(); ++k) {
                        if (y >= t.ys[k] && y < t.ys[k + 1]) r = k;
                    }
                    for (int k = 0; k + 1 < t.xs.size(); ++k) {
                        if (x >= t.xs[k] && x < t.xs[k + 1]) c = k;
                    }
                    if (r >= 0 && c >= 0) filled.insert({r, c});
                }
            }
        }
        if (filled.size() < 2) continue;
        tables_boxes.append(t.box);
        QList<BodyLine> inside;
        for (QList<BodyLine>& lines : blocks) {
            for (qsizetype i = 0; i < lines.size();) {
                const PdfRect& box = lines[i].box;
                const bool overlaps = box.x0 < t.box.x1 && box.x1 > t.box.x0 &&
                                      box.y_mid() > t.box.y0 && box.y_mid() < t.box.y1;
                if (overlaps) {
                    inside.append(lines.takeAt(i));
                } else {
                    ++i;
                }
            }
        }
        built.append(build_table(t, inside, page, sc));
        // What the table did not take stays as a block of its own.
        if (!inside.isEmpty()) blocks.append(inside);
    }

    // Tables ruled only across.
    for (const PdfRect& band : rule_bands(loose, page.width)) {
        if (std::optional<RichTable> t = band_table(band, blocks, page, sc)) {
            tables_boxes.append(band);
            built.append(*t);
        }
    }

    // Tables without rules, among what is left.
    for (const GridTable& g : find_grid_tables(blocks, page, sc)) {
        tables_boxes.append(g.box);
        built.append(g.table);
    }

    // The reading order of blocks, tables and pictures together.
    struct Piece {
        FlowItem::Kind kind;
        int index;
    };
    QList<Piece> pieces;
    QList<LayoutBlock> shapes;
    const auto shape = [](const PdfRect& r) {
        LayoutBlock b;
        LayoutLine l;
        l.box = {r.x0, r.y0, r.x1, r.y1};
        l.baseline = r.y1;
        b.lines.append(l);
        b.box = l.box;
        return b;
    };
    for (int b = 0; b < blocks.size(); ++b) {
        if (blocks[b].isEmpty()) continue;
        PdfRect box = blocks[b].first().box;
        for (const BodyLine& l : blocks[b]) box.unite(l.box);
        pieces.append({FlowItem::Line, b});
        shapes.append(shape(box));
    }
    // A table or picture with no text beside it spans the text's width, so the column rules
    // do not take a short line beside it for another column.
    PdfRect text_extent{1e9, 0, -1e9, 0};
    for (const QList<BodyLine>& lines : blocks) {
        for (const BodyLine& l : lines) {
            text_extent.x0 = std::min(text_extent.x0, l.box.x0);
            text_extent.x1 = std::max(text_extent.x1, l.box.x1);
        }
    }
    const auto beside_text = [&](const PdfRect& r) {
        for (const QList<BodyLine>& lines : blocks) {
            for (const BodyLine& l : lines) {
                if (l.box.y1 > r.y0 && l.box.y0 < r.y1 && (l.box.x1 <= r.x0 || l.box.x0 >= r.x1))
                    return true;
            }
        }
        return false;
    };
    const auto spanning = [&](PdfRect r) {
        if (beside_text(r)) return r;
        if (text_extent.x0 < text_extent.x1) {
            r.x0 = std::min(r.x0, text_extent.x0);
            r.x1 = std::max(r.x1, text_extent.x1);
        }
        return r;
    };
    for (int t = 0; t < tables_boxes.size(); ++t) {
        pieces.append({FlowItem::Table, t});
        shapes.append(shape(spanning(tables_boxes[t])));
    }
    const bool has_text = !pieces.isEmpty();
    QList<int> beside;
    for (int i = 0; with_pictures && i < page.images.size(); ++i) {
        const PdfRect& box = page.images[i].box;
        // A picture under the whole page of text is a background or a scan under its text.
        if (has_text && box.width() * box.height() > 0.6 * page.width * page.height) continue;
        // A picture beside the text (floating at its side) goes in where its top is.
        if (beside_text(box)) {
            beside.append(i);
            continue;
        }
        pieces.append({FlowItem::Image, i});
        shapes.append(shape(spanning(box)));
    }
    QList<BodyLine*> all_lines;
    for (QList<BodyLine>& lines : blocks) {
        for (BodyLine& l : lines) all_lines.append(&l);
    }
    set_column_edges(all_lines, page.width);
    const auto picture_item = [&](int index) {
        const PdfImage& img = page.images[index];
        FlowItem item;
        item.kind = FlowItem::Image;
        item.page = p;
        item.box = img.box;
        item.picture.bytes = img.bytes;
        item.picture.format = img.format;
        item.picture.width_pt = img.box.width();
        item.picture.height_pt = img.box.height();
        // Centred in the text's width, it is centred in Word too.
        if (text_extent.x0 < text_extent.x1 &&
            std::abs(img.box.x_mid() - (text_extent.x0 + text_extent.x1) / 2) < 6 &&
            img.box.width() < text_extent.x1 - text_extent.x0 - 12) {
            item.picture.align = ParagraphAlign::Center;
        }
        return item;
    };
    QList<bool> is_text;
    QList<int> line_counts;
    for (const Piece& piece : pieces) {
        is_text.append(piece.kind == FlowItem::Line);
        line_counts.append(piece.kind == FlowItem::Line ? int(blocks[piece.index].size()) : 0);
    }
    const QList<ColumnSection> columns = piece_columns(shapes, is_text, line_counts, page.width);
    const qsizetype page_start = flow.size();
    for (qsizetype k : column_order(shapes)) {
        const Piece& piece = pieces[k];
        FlowItem item;
        item.kind = piece.kind;
        item.columns = columns[k];
        if (piece.kind == FlowItem::Line) {
            for (const BodyLine& l : blocks[piece.index]) {
                FlowItem li;
                li.kind = FlowItem::Line;
                li.line = l;
                li.columns = columns[k];
                flow.append(li);
            }
            continue;
        }
        if (piece.kind == FlowItem::Table) {
            item.table = built[piece.index];
            item.page = p;
            item.box = tables_boxes[piece.index];
            flow.append(item);
        } else {
            FlowItem pic = picture_item(piece.index);
            pic.columns = columns[k];
            flow.append(pic);
        }
    }
    for (int index : beside) {
        const double top = page.images[index].box.y0;
        qsizetype at = flow.size();
        for (qsizetype i = page_start; i < flow.size(); ++i) {
            if (flow[i].kind == FlowItem::Line && flow[i].line.box.y0 >= top - 1) {
                at = i;
                break;
            }
        }
        FlowItem pic = picture_item(index);
        if (at < flow.size()) pic.columns = flow[at].columns;
        pic.picture.float_x_pt = page.images[index].box.x0;
        flow.insert(at, pic);
    }
}

// ---- paragraphs ------------------------------------------------------------------------------

const QRegularExpression& label_pattern() {
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(?:[0-9]{1,3}[.．、)）](?!\\d)|[（(][0-9一二三四五六七八九十]{1,3}[)）]|"
        "[一二三四五六七八九十]{1,3}[、.．]|第[一二三四五六七八九十百零0-9]{1,4}[条章节]|"
        "[•●○◆■□▪·\\-–]\\s|[a-zA-Z][.)]\\s)"));
    return re;
}

bool starts_with_label(const BodyLine& l) {
    return label_pattern().match(chars_text(l.chars)).hasMatch();
}

double first_word_width(const BodyLine& l) {
    double start = -1;
    for (const PdfChar& c : l.chars) {
        if (is_space(c.c)) {
            if (start >= 0) break;
            continue;
        }
        if (start < 0) start = c.box.x0;
        if (is_cjk(c.c)) return c.box.x1 - start;
        const double w = c.box.x1 - start;
        (void)w;
        if (&c == &l.chars.last()) return c.box.x1 - start;
        const PdfChar* next = &c + 1;
        if (is_space(next->c) || is_cjk(next->c)) return c.box.x1 - start;
    }
    return l.box.width();
}

bool all_bold(const BodyLine& l, const QList<PdfPageModel>& pages) {
    const PdfPageModel& page = pages[l.page];
    int letters = 0;
    for (const PdfChar& c : l.chars) {
        if (is_space(c.c)) continue;
        ++letters;
        const bool bold = c.stroked || (c.font >= 0 && page.fonts[c.font].bold);
        if (!bold) return false;
    }
    return letters > 0;
}

struct PitchTable {
    QHash<int, double> by_size;  // half points -> the usual baseline pitch
    double of(double size) const {
        const double p = by_size.value(int(std::lround(size * 2)), 0);
        return p > 0 ? p : 1.2 * em_of(size);
    }
};

// The usual pitch of each size: the most common baseline distance between two lines of that
// size that follow each other in one column.
PitchTable measure_pitches(const QList<FlowItem>& flow) {
    QHash<int, QHash<int, int>> counts;  // size -> pitch in half points -> count
    for (qsizetype i = 1; i < flow.size(); ++i) {
        if (flow[i].kind != FlowItem::Line || flow[i - 1].kind != FlowItem::Line) continue;
        const BodyLine& a = flow[i - 1].line;
        const BodyLine& b = flow[i].line;
        if (a.page != b.page || std::abs(a.size - b.size) > 0.6) continue;
        const double p = b.baseline - a.baseline;
        const double em = em_of(a.size);
        if (p < 0.8 * em || p > 3.2 * em) continue;
        if (std::min(a.box.x1, b.box.x1) <= std::max(a.box.x0, b.box.x0)) continue;
        ++counts[int(std::lround(a.size * 2))][int(std::lround(p * 2))];
    }
    PitchTable t;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        int best = 0, key = 0;
        for (auto jt = it.value().begin(); jt != it.value().end(); ++jt) {
            if (jt.value() > best || (jt.value() == best && jt.key() < key)) {
                best = jt.value();
                key = jt.key();
            }
        }
        t.by_size.insert(it.key(), key / 2.0);
    }
    return t;
}

double max_size(const BodyLine& l) {
    double m = l.size;
    for (const PdfChar& c : l.chars) {
        if (!is_space(c.c)) m = std::max(m, double(c.size));
    }
    return m;
}

// The baseline distance from a to b when they follow each other in one column in one size
// (0 when they do not), scaled down by the larger type b may carry.
double pair_pitch(const BodyLine* a, const BodyLine* b) {
    if (!a || !b || a->page != b->page || std::abs(a->size - b->size) > 0.6) return 0;
    if (std::min(a->box.x1, b->box.x1) <= std::max(a->box.x0, b->box.x0)) return 0;
    const double p = b->baseline - a->baseline;
    const double em = em_of(b->size);
    if (p < 0.8 * em || p > 3.5 * em) return 0;
    return p * b->size / max_size(*b);
}

// Whether `cur` starts a paragraph after `prev`; `before` is the line before prev and
// `after` the line after cur, where they stand in the same flow.
bool starts_paragraph(const BodyLine* before, const BodyLine& prev, const BodyLine& cur,
                      const BodyLine* after, const QList<PdfPageModel>& pages,
                      const PitchTable& pitches) {
    const double em = em_of(cur.size);
    if (std::abs(prev.size - cur.size) > 0.6) return true;
    if (all_bold(prev, pages) != all_bold(cur, pages)) return true;
    if (starts_with_label(cur)) return true;
    const bool indented = cur.box.x0 > cur.left + 0.6 * em &&
                          !(starts_with_label(prev) && cur.box.x0 <= prev.box.x0 + 4 * em &&
                            cur.box.x0 > prev.box.x0);
    if (indented) return true;
    // The line before left room enough for this line's first word: it ended its paragraph.
    const double room = prev.right - prev.box.x1;
    if (room > first_word_width(cur) + 0.3 * em) return true;
    const double pitch = pair_pitch(&prev, &cur);
    if (pitch == 0) {
        const bool same_column =
            prev.page == cur.page && cur.baseline > prev.baseline &&
            std::min(prev.box.x1, cur.box.x1) > std::max(prev.box.x0, cur.box.x0);
        // A page or column break inside a paragraph; a wide gap in one column ends it.
        return same_column && cur.baseline - prev.baseline > 3.5 * em;
    }
    // A paragraph gap is wider than the line pitch on either side of it; with no line on
    // either side in the same column, than the usual pitch of the size.
    const double p0 = pair_pitch(before, &prev), p2 = pair_pitch(&cur, after);
    const auto wider = [pitch](double usual) { return pitch > 1.1 * usual + 1.0; };
    if (p0 > 0 && p2 > 0) {
        // Wider than the pitch before it and unlike the one after it: spacing after a
        // paragraph, also where the next paragraph sets its lines further apart. (A first line
        // set at the pitch after it starts a paragraph of wider spacing: no gap there.)
        return wider(p0) && (wider(p2) || std::abs(pitch - p2) > 1.0);
    }
    if (p0 > 0) return wider(p0);
    if (p2 > 0) return wider(p2);
    return wider(pitches.of(cur.size));
}

// Centred in its column, or, over the full width (`page`: the left and right of the page's
// text), in that width.
bool centred(const QList<const BodyLine*>& lines, const std::pair<double, double>* page) {
    const auto within = [&lines](const auto& left, const auto& right) {
        for (const BodyLine* l : lines) {
            const double em = em_of(l->size);
            if (l->box.x0 < left(*l) + 2 * em) return false;
            if (std::abs((l->box.x0 - left(*l)) - (right(*l) - l->box.x1)) > 1.5 * em) return false;
        }
        return true;
    };
    if (within([](const BodyLine& l) { return l.left; }, [](const BodyLine& l) { return l.right; }))
        return true;
    return page && within([page](const BodyLine&) { return page->first; },
                          [page](const BodyLine&) { return page->second; });
}

RichParagraph make_paragraph(const QList<const BodyLine*>& lines, const QList<PdfPageModel>& pages,
                             const QList<StyleContext>& styles,
                             const std::pair<double, double>* page_extent = nullptr) {
    RichParagraph para;
    para.source_look = true;
    bool joined = false;
    for (const BodyLine* l : lines) {
        append_line_runs(para.runs, *l, pages[l->page], styles[l->page], joined);
        joined = true;
    }
    const BodyLine& first = *lines.first();
    const double em = em_of(first.size);
    // The smallest baseline distance between its lines in one column.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const double p = pair_pitch(lines[i - 1], lines[i]);
        if (p > 0 && (para.line_pitch_pt == 0 || p < para.line_pitch_pt)) para.line_pitch_pt = p;
    }
    if (centred(lines, page_extent)) {
        para.align = ParagraphAlign::Center;
    } else {
        const double indent = first.box.x0 - first.left;
        if (indent > 0.5 * em && indent < 6 * em) para.first_line_indent_pt = std::round(indent);
        if (lines.size() >= 3) {
            bool full = true;
            for (qsizetype i = 0; i + 1 < lines.size() && full; ++i) {
                full = lines[i]->right - lines[i]->box.x1 < 0.3 * em_of(lines[i]->size);
            }
            if (full) para.align = ParagraphAlign::Justify;
        }
    }
    return para;
}

// ---- headings --------------------------------------------------------------------------------

struct ParaInfo {
    double size = 0;
    bool bold = false;
    int lines = 0;
};

void assign_headings(QList<DocumentBlock>& body, const QList<ParaInfo>& info, double body_size) {
    // Candidates: short paragraphs clearly larger than the body, or bold at the body's size.
    QList<std::pair<double, bool>> keys;
    QList<int> cand(body.size(), 0);
    static const QRegularExpression ends_sentence(QStringLiteral("[。．.，,；;：:！!？?]$"));
    for (qsizetype i = 0; i < body.size(); ++i) {
        auto* para = std::get_if<RichParagraph>(&body[i]);
        if (!para || info[i].lines == 0) continue;
        const QString text = para->text().trimmed();
        if (text.isEmpty() || text.size() > 80 || info[i].lines > 3) continue;
        const bool larger = info[i].size >= 1.12 * body_size && info[i].size >= body_size + 1;
        const bool bold_line = info[i].bold && info[i].lines == 1 &&
                               info[i].size >= body_size - 0.6 && text.size() <= 40 &&
                               !ends_sentence.match(text).hasMatch();
        if (!larger && !bold_line) continue;
        if (is_page_number(text)) continue;
        cand[i] = 1;
        const std::pair<double, bool> key{std::round(info[i].size * 2) / 2,
                                          info[i].bold || larger ? info[i].bold : false};
        if (!keys.contains(key)) keys.append(key);
    }
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return a.second && !b.second;
    });
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (!cand[i]) continue;
        const std::pair<double, bool> key{std::round(info[i].size * 2) / 2, info[i].bold};
        const qsizetype rank = keys.indexOf(key);
        auto& para = std::get<RichParagraph>(body[i]);
        para.heading_level = int(std::min<qsizetype>(3, rank + 1));
    }
}

RichParagraph rich_of(const Paragraph& p) {
    RichParagraph r;
    r.runs.append({p.text, {}, {}});
    r.heading_level = p.kind == ParagraphKind::Heading1   ? 1
                      : p.kind == ParagraphKind::Heading2 ? 2
                                                          : 0;
    return r;
}

}  // namespace

RichDocument rich_document_from_pages(const QList<PdfPageModel>& pages,
                                      const QHash<int, QList<Paragraph>>& ocr_pages) {
    RichDocument doc;
    // The body size: the size of most characters of the whole document.
    QHash<int, qsizetype> tally;
    for (const PdfPageModel& page : pages) {
        for (const PdfBlock& b : page.blocks) {
            for (const PdfLine& l : b.lines) {
                for (const PdfChar& c : l.chars) {
                    if (!is_space(c.c)) ++tally[int(std::lround(c.size * 2))];
                }
            }
        }
    }
    int body_key = 0;
    qsizetype most = 0;
    for (auto it = tally.begin(); it != tally.end(); ++it) {
        if (it.value() > most || (it.value() == most && it.key() < body_key)) {
            most = it.value();
            body_key = it.key();
        }
    }
    StyleContext base;
    base.body_size = body_key / 2.0;
    doc.body_size_pt = base.body_size;

    Running running = find_running(pages);
    doc.header = running.header;
    doc.footer = running.footer;

    QList<FlowItem> flow;
    QList<StyleContext> styles(pages.size(), base);
    const auto build_flow = [&] {
        flow.clear();
        for (int p = 0; p < pages.size(); ++p) {
            const auto ocr = ocr_pages.find(pages[p].number);
            if (ocr != ocr_pages.end()) {
                FlowItem item;
                item.kind = FlowItem::Ocr;
                for (const Paragraph& para : ocr.value()) item.paragraphs.append(rich_of(para));
                flow.append(item);
                continue;
            }
            page_flow(pages[p], p, running.removed[p], base, flow, &styles[p]);
        }
    };
    build_flow();
    // The body's size is that of the text outside tables and running lines; where the tables'
    // smaller type carries most characters, the flow is built again with it.
    QList<PdfChar> body_chars;
    for (const FlowItem& item : flow) {
        if (item.kind == FlowItem::Line) body_chars += item.line.chars;
    }
    const double flow_size = dominant_size(body_chars);
    if (flow_size > 0 && std::abs(flow_size - base.body_size) > 0.25) {
        base.body_size = flow_size;
        doc.body_size_pt = flow_size;
        build_flow();
    }
    if (!pages.isEmpty() && pages.first().width > 0) {
        // The first page's size, the margins where the body's lines stand on all pages of
        // that size, so that lines break where they broke.
        PageSetup setup;
        setup.width_pt = pages.first().width;
        setup.height_pt = pages.first().height;
        PdfRect extent{1e9, 1e9, -1e9, -1e9};
        for (const FlowItem& item : flow) {
            if (item.kind == FlowItem::Ocr) continue;
            const bool line = item.kind == FlowItem::Line;
            const PdfPageModel& page = pages[line ? item.line.page : item.page];
            if (std::abs(page.width - setup.width_pt) > 1 ||
                std::abs(page.height - setup.height_pt) > 1)
                continue;
            extent.unite(line ? item.line.box : item.box);
        }
        if (extent.x0 < extent.x1 && extent.y0 < extent.y1) {
            const auto margin = [](double m, double fallback) {
                return m >= 18 && m <= 200 ? std::floor(m) - 2 : fallback;
            };
            setup.margin_left_pt = margin(extent.x0, setup.margin_left_pt);
            setup.margin_right_pt = margin(setup.width_pt - extent.x1, setup.margin_right_pt);
            setup.margin_top_pt = margin(extent.y0, setup.margin_top_pt);
            setup.margin_bottom_pt = margin(setup.height_pt - extent.y1, setup.margin_bottom_pt);
        }
        doc.page = setup;
    }

    const PitchTable pitches = measure_pitches(flow);
    // The left and right of each page's text.
    QHash<int, std::pair<double, double>> page_extents;
    for (const FlowItem& item : flow) {
        if (item.kind != FlowItem::Line) continue;
        const auto it = page_extents.find(item.line.page);
        if (it == page_extents.end()) {
            page_extents.insert(item.line.page, {item.line.box.x0, item.line.box.x1});
        } else {
            it->first = std::min(it->first, item.line.box.x0);
            it->second = std::max(it->second, item.line.box.x1);
        }
    }
    ColumnSection columns;  // of the text so far
    QList<ParaInfo> info;
    QList<const BodyLine*> open;
    const BodyLine* last_line = nullptr;  // of the paragraph before, when nothing came between
    const auto close = [&] {
        if (open.isEmpty()) return;
        const auto extent = page_extents.find(open.first()->page);
        RichParagraph para =
            make_paragraph(open, pages, styles,
                           columns.count == 1 && extent != page_extents.end() ? &*extent : nullptr);
        // The gap above it: the distance from the line before less its own line pitch.
        const BodyLine& first = *open.first();
        // A paragraph of one line is set at the usual pitch of its size in the document, so
        // that lines set as paragraphs of their own stand as far apart as in the source.
        if (para.line_pitch_pt == 0) {
            para.line_pitch_pt = pitches.by_size.value(int(std::lround(first.size * 2)), 0);
        }
        if (last_line && last_line->page == first.page && first.baseline > last_line->baseline &&
            std::min(last_line->box.x1, first.box.x1) > std::max(last_line->box.x0, first.box.x0)) {
            const double usual =
                para.line_pitch_pt > 0 ? para.line_pitch_pt : pitches.of(first.size);
            const double gap = first.baseline - last_line->baseline - usual;
            if (gap > 1.5 && gap < 6 * em_of(first.size)) para.space_before_pt = std::round(gap);
        }
        last_line = open.last();
        doc.body.append(para);
        QList<PdfChar> chars;
        for (const BodyLine* l : open) chars += l->chars;
        info.append({dominant_size(chars),
                     std::all_of(open.begin(), open.end(),
                                 [&](const BodyLine* l) { return all_bold(*l, pages); }),
                     int(open.size())});
        open.clear();
    };
    // Where columns end on the page (their section ends there, the source balanced them),
    // each column after the first starts with a break, so that the text stands in the
    // columns it stood in, not in the first one with the rest left empty. Columns that run
    // on to the next page fill each page by themselves.
    QList<int> end_page(flow.size(), -1);  // the page where the columns of an item end
    for (qsizetype i = flow.size() - 1; i >= 0; --i) {
        const int page = flow[i].kind == FlowItem::Line ? flow[i].line.page : flow[i].page;
        const bool more = i + 1 < flow.size() && flow[i + 1].columns.count > 1;
        end_page[i] = flow[i].columns.count > 1 ? (more ? end_page[i + 1] : page) : -1;
    }
    const BodyLine* before = nullptr;
    for (qsizetype i = 0; i < flow.size(); ++i) {
        if (flow[i].kind != FlowItem::Line) continue;
        BodyLine& l = flow[i].line;
        if (before && flow[i].columns.count > 1 && end_page[i] == l.page &&
            before->page == l.page && l.box.x0 >= before->box.x1 - 1 &&
            l.baseline < before->baseline - em_of(l.size)) {
            l.column_break = true;
        }
        before = &l;
    }
    for (qsizetype i = 0; i < flow.size(); ++i) {
        const FlowItem& item = flow[i];
        const ColumnSection wanted = item.kind == FlowItem::Ocr ? ColumnSection{} : item.columns;
        if (wanted.count != columns.count) {
            close();
            last_line = nullptr;
            doc.body.append(wanted);
            info.append(ParaInfo{});
            columns = wanted;
        }
        switch (item.kind) {
            case FlowItem::Line: {
                const auto line_at = [&flow](qsizetype k) -> const BodyLine* {
                    if (k < 0 || k >= flow.size() || flow[k].kind != FlowItem::Line) return nullptr;
                    return &flow[k].line;
                };
                if (!open.isEmpty() && starts_paragraph(line_at(i - 2), *open.last(), item.line,
                                                        line_at(i + 1), pages, pitches)) {
                    close();
                }
                open.append(&item.line);
                break;
            }
            case FlowItem::Table:
                close();
                last_line = nullptr;
                doc.body.append(item.table);
                info.append(ParaInfo{});
                break;
            case FlowItem::Image:
                close();
                last_line = nullptr;
                doc.body.append(item.picture);
                info.append(ParaInfo{});
                break;
            case FlowItem::Ocr:
                close();
                for (const RichParagraph& p : item.paragraphs) {
                    doc.body.append(p);
                    info.append(ParaInfo{});
                }
                break;
        }
    }
    close();
    assign_headings(doc.body, info, base.body_size);
    return doc;
}

void even_out_ocr_sizes(PdfPageModel& page) {
    QHash<int, qsizetype> tally;
    for (PdfBlock& b : page.blocks) {
        for (PdfLine& l : b.lines) {
            QList<double> sizes;
            for (const PdfChar& c : l.chars) {
                if (!is_space(c.c)) sizes.append(c.size);
            }
            if (sizes.isEmpty()) continue;
            std::sort(sizes.begin(), sizes.end());
            l.size = sizes[sizes.size() / 2];
            tally[int(std::lround(l.size * 2))] += sizes.size();
        }
    }
    int usual_key = 0;
    qsizetype most = 0;
    for (auto it = tally.begin(); it != tally.end(); ++it) {
        if (it.value() > most) {
            most = it.value();
            usual_key = it.key();
        }
    }
    const double usual = usual_key / 2.0;
    for (PdfBlock& b : page.blocks) {
        for (PdfLine& l : b.lines) {
            if (usual > 0 && std::abs(l.size - usual) <= 0.12 * usual) l.size = usual;
            for (PdfChar& c : l.chars) c.size = l.size;
        }
    }
}

QString page_model_text(const PdfPageModel& page) {
    QList<FlowItem> flow;
    StyleContext sc;
    page_flow(page, 0, {}, StyleContext{}, flow, &sc, false);
    QString out;
    for (const FlowItem& item : flow) {
        if (item.kind == FlowItem::Line) {
            PdfLine l;
            l.chars = item.line.chars;
            out += line_text(l).trimmed();
            out += QLatin1Char('\n');
        } else if (item.kind == FlowItem::Table) {
            RichDocument d;
            d.body.append(item.table);
            out += rich_document_text(d);
        }
    }
    return out;
}

QString rich_document_text(const RichDocument& doc) {
    QString out;
    for (const DocumentBlock& block : doc.body) {
        if (const auto* p = std::get_if<RichParagraph>(&block)) {
            out += p->text();
            out += QLatin1Char('\n');
        } else if (const auto* t = std::get_if<RichTable>(&block)) {
            for (const TableRow& row : t->rows) {
                QStringList cells;
                for (const TableCell& cell : row.cells) {
                    QStringList paras;
                    for (const RichParagraph& p : cell.paragraphs) paras.append(p.text());
                    cells.append(paras.join(QLatin1Char(' ')));
                }
                while (!cells.isEmpty() && cells.last().trimmed().isEmpty()) cells.removeLast();
                out += cells.join(QLatin1Char('\t'));
                out += QLatin1Char('\n');
            }
        }
    }
    return out;
}

PageTexts read_pdf_pages_by_model(const QString& pdf_path, const StopFlag* stop_evt,
                                  const PdfPageHook& on_page) {
    const PdfPageModels models = read_pdf_page_models(pdf_path, stop_evt, false, on_page);
    PageTexts out;
    out.page_count = models.page_count;
    out.stopped = models.stopped;
    for (const PdfPageModel& m : models.pages) {
        out.pages.append(
            {m.number, m.problem.isEmpty() ? page_model_text(m) : QString(), m.problem});
    }
    return out;
}

bool has_body_text(const RichDocument& doc) {
    for (const DocumentBlock& block : doc.body) {
        if (const auto* p = std::get_if<RichParagraph>(&block)) {
            if (!p->text().trimmed().isEmpty()) return true;
        } else if (std::holds_alternative<RichTable>(block)) {
            return true;
        }
    }
    return false;
}

}  // namespace lx
