#pragma once

#include <QString>
#include <string_view>

namespace lx::docx {

// The text of counter value n in a WordprocessingML number format (the w:val of w:numFmt):
// decimal, decimalZero, upper/lowerRoman, upper/lowerLetter, the Chinese counting formats,
// the ideograph cycles, enclosed and full-width digits, "none" (empty). A format it does not
// know, and a value a format cannot show, are written in decimal.
QString format_number(int n, std::string_view format);

}  // namespace lx::docx
