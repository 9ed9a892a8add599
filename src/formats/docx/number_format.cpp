#include "formats/docx/number_format.h"

namespace lx::docx {

namespace {

QString roman(int n, bool upper) {
    if (n < 1 || n > 3999) return QString::number(n);
    static constexpr struct {
        int value;
        const char* text;
    } kParts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                  {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                  {5, "v"},    {4, "iv"},   {1, "i"}};
    QString out;
    for (const auto& p : kParts) {
        for (; n >= p.value; n -= p.value) out += QLatin1String(p.text);
    }
    return upper ? out.toUpper() : out;
}

// Word's letter numbering: a..z, then aa..zz, aaa..zzz (the letter repeated).
QString letters(int n, bool upper) {
    if (n < 1) return QString::number(n);
    const QChar letter(char16_t((upper ? u'A' : u'a') + (n - 1) % 26));
    return QString((n - 1) / 26 + 1, letter);
}

// Chinese numerals below 10,000 with the units 十 百 千 and a single 零 for skipped places;
// with bare_ten, 10..19 read 十, 十一 … as spoken. digits[0] is the zero.
QString chinese_units(int n, const char16_t* digits, const char16_t* units, bool bare_ten = true) {
    if (n < 1 || n > 9999) return QString::number(n);
    if (bare_ten && n >= 10 && n < 20) {
        return QString(QChar(units[0])) + (n % 10 ? QString(QChar(digits[n % 10])) : QString());
    }
    QString out;
    bool zero_pending = false;
    const int places[] = {1000, 100, 10, 1};
    const char16_t unit_of[] = {units[2], units[1], units[0], 0};
    for (int i = 0; i < 4; ++i) {
        const int d = n / places[i] % 10;
        if (d == 0) {
            if (!out.isEmpty()) zero_pending = true;
            continue;
        }
        if (zero_pending) out += QChar(digits[0]);
        zero_pending = false;
        out += QChar(digits[d]);
        if (unit_of[i] != 0) out += QChar(unit_of[i]);
    }
    return out;
}

constexpr char16_t kLowerDigits[] = u"零一二三四五六七八九";
constexpr char16_t kLowerUnits[] = u"十百千";
constexpr char16_t kLegalDigits[] = u"零壹贰叁肆伍陆柒捌玖";
constexpr char16_t kLegalUnits[] = u"拾佰仟";

// Word's chineseCounting: counted up to 99, digit by digit with 〇 from 100 on.
QString chinese_counting(int n) {
    if (n < 100) return chinese_units(n, kLowerDigits, kLowerUnits);
    if (n > 9999) return QString::number(n);
    QString out;
    for (QChar c : QString::number(n)) {
        out += c == u'0' ? QChar(u'〇') : QChar(kLowerDigits[c.unicode() - u'0']);
    }
    return out;
}

QString cycle(int n, std::u16string_view signs) {
    if (n < 1 || n > int(signs.size())) return QString::number(n);
    return QString(QChar(signs[size_t(n - 1)]));
}

QString range_sign(int n, int first, int last, char16_t base) {
    if (n < first || n > last) return QString::number(n);
    return QString(QChar(char16_t(base + (n - first))));
}

}  // namespace

QString format_number(int n, std::string_view format) {
    if (format == "none") return QString();
    if (format == "decimalZero") {
        return n >= 0 && n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
    }
    if (format == "upperRoman") return roman(n, true);
    if (format == "lowerRoman") return roman(n, false);
    if (format == "upperLetter") return letters(n, true);
    if (format == "lowerLetter") return letters(n, false);
    if (format == "chineseCounting") return chinese_counting(n);
    if (format == "chineseCountingThousand" || format == "taiwaneseCountingThousand") {
        return chinese_units(n, kLowerDigits, kLowerUnits);
    }
    if (format == "chineseLegalSimplified") {
        return chinese_units(n, kLegalDigits, kLegalUnits, false);  // 壹拾, as on cheques
    }
    if (format == "ideographTraditional") return cycle(n, u"甲乙丙丁戊己庚辛壬癸");
    if (format == "ideographZodiac") return cycle(n, u"子丑寅卯辰巳午未申酉戌亥");
    if (format == "decimalEnclosedCircle" || format == "decimalEnclosedCircleChinese") {
        return range_sign(n, 1, 20, u'①');
    }
    if (format == "decimalEnclosedFullstop") return range_sign(n, 1, 20, u'⒈');
    if (format == "decimalEnclosedParen") return range_sign(n, 1, 20, u'⑴');
    if (format == "decimalFullWidth" || format == "decimalFullWidth2") {
        QString out = QString::number(n);
        for (QChar& c : out) {
            if (c.isDigit()) c = QChar(char16_t(c.unicode() - u'0' + u'０'));
        }
        return out;
    }
    return QString::number(n);
}

}  // namespace lx::docx
