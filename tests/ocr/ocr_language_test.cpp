#include "ocr/ocr_language.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::optional<QString> input;
    const char* expected;
};

TEST(NormalizeOcrLang, MapsMenuNamesCodesAndFreeText) {
    const Case cases[] = {
        // Absent, empty and blank (the ideographic space included): the plan's default.
        {std::nullopt, ""},
        {QString(), ""},
        {QStringLiteral(" \t\u3000\n"), ""},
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
        // Names of the table, alone or in a "+"-list.
        {QStringLiteral("日文"), "jpn"},
        {QStringLiteral("日文+英文"), "jpn+eng"},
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

// A name no table holds is said with the names and codes that can be used; codes are left to
// the check against Tesseract's list.
TEST(NormalizeOcrLang, UnknownNamesAreSaidWithTheKnownOnes) {
    EXPECT_EQ(lx::unknown_ocr_language_message("eng"), std::nullopt);
    EXPECT_EQ(lx::unknown_ocr_language_message("jpn+abc_x"), std::nullopt);
    const std::optional<QString> message =
        lx::unknown_ocr_language_message(lx::normalize_ocr_lang(QStringLiteral("火星文+英文")));
    ASSERT_TRUE(message);
    EXPECT_TRUE(
        message->startsWith(QStringLiteral("不认识的语言：火星文。可用：中文（简体+"
                                           "英文）、中文（简体，chi_sim）、中文（繁体，chi_tra）")))
        << message->toStdString();
    EXPECT_TRUE(message->contains(QStringLiteral("、英文（eng）、日文（jpn）、")));
    EXPECT_FALSE(message->contains(QStringLiteral("apt")));
    // The names the messages show are the names the table reads back.
    for (const lx::OcrLanguage& language : lx::ocr_languages()) {
        EXPECT_EQ(lx::normalize_ocr_lang(language.name), language.code)
            << language.code.toStdString();
    }
}

}  // namespace
