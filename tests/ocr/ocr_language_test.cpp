#include "ocr/ocr_language.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::optional<QString> input;
    const char* expected;
};

TEST(NormalizeOcrLang, MapsMenuNamesCodesAndFreeText) {
    const Case cases[] = {
        // Absent, empty and blank (the ideographic space included).
        {std::nullopt, "chi_sim+eng"},
        {QString(), "chi_sim+eng"},
        {QStringLiteral(" \t\u3000\n"), "chi_sim+eng"},
        // The two tabs' menus.
        {QStringLiteral("中文（简体+英文）"), "chi_sim+eng"},
        {QStringLiteral("中文(简体+英文)"), "chi_sim+eng"},
        {QStringLiteral("中文（中英混合）"), "chi_sim+eng"},
        {QStringLiteral("中文（简体）"), "chi_sim"},
        {QStringLiteral("中文(简体)"), "chi_sim"},
        {QStringLiteral("简体中文"), "chi_sim"},
        {QStringLiteral("中文（繁体）"), "chi_tra"},
        {QStringLiteral("中文(繁体)"), "chi_tra"},
        {QStringLiteral("繁体中文"), "chi_tra"},
        {QStringLiteral("英文"), "eng"},
        {QStringLiteral("英语"), "eng"},
        {QStringLiteral("\u3000英文\u3000"), "eng"},
        // Codes, in any case.
        {QStringLiteral("ENGLISH"), "eng"},
        {QStringLiteral("En"), "eng"},
        {QStringLiteral("eng"), "eng"},
        {QStringLiteral("chi_sim"), "chi_sim+eng"},
        {QStringLiteral("ZH-CN"), "chi_sim+eng"},
        {QStringLiteral("zh_hans"), "chi_sim+eng"},
        {QStringLiteral("Chinese"), "chi_sim+eng"},
        {QStringLiteral("chi"), "chi_sim+eng"},
        // Anything else holding "中文" (the document tab's default among them).
        {QStringLiteral("中文"), "chi_sim+eng"},
        {QStringLiteral("中文 (繁体)"), "chi_sim+eng"},
        // Passed through as typed.
        {QStringLiteral("JPN"), "JPN"},
        {QStringLiteral("chi_tra"), "chi_tra"},
        {QStringLiteral(" jpn+eng "), "jpn+eng"},
        {QStringLiteral("简体"), "简体"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input ? c.input->toStdString() : std::string("<absent>"));
        EXPECT_EQ(lx::normalize_ocr_lang(c.input), QString::fromUtf8(c.expected));
    }
}

}  // namespace
