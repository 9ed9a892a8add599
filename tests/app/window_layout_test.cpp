// The window as it opens: title, size, tabs, the widgets of every row with their texts and
// initial states, and the footer.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include "app/app_fixture.h"
#include "app/app_title.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::AppFixture;

namespace {

QStringList menu_entries(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out.append(combo->itemText(i));
    return out;
}

QStringList group_titles(QWidget* tab) {
    QStringList out;
    for (QGroupBox* g : tab->findChildren<QGroupBox*>()) out.append(g->title());
    return out;
}

QStringList label_texts(QWidget* tab) {
    QStringList out;
    for (QLabel* l : tab->findChildren<QLabel*>()) out.append(l->text());
    return out;
}

}  // namespace

TEST(WindowLayout, WindowAndTabs) {
    AppFixture f;
    EXPECT_EQ(f.master->windowTitle(), APP_TITLE);
    EXPECT_TRUE(APP_TITLE.startsWith(QStringLiteral("岚序文档格式互转工具   ")));
    EXPECT_EQ(f.master->size(), QSize(860, 830));
    ASSERT_EQ(f.app->nb->count(), 2);
    EXPECT_EQ(f.app->nb->tabText(0), QStringLiteral("文件互转"));
    EXPECT_EQ(f.app->nb->tabText(1), QStringLiteral("图片文字提取"));
    EXPECT_EQ(f.app->nb->currentWidget(), f.app->tab_convert);
}

TEST(WindowLayout, DocumentTabRowsAndInitialState) {
    AppFixture f;
    auto& a = *f.app;
    const std::pair<QPushButton*, const char*> buttons[] = {
        {a.btn_add_file, "添加文件"}, {a.btn_add_dir, "添加文件夹"}, {a.btn_remove, "移除选中"},
        {a.btn_clear, "清空列表"},    {a.btn_pick_out, "更改..."},   {a.btn_start, "开始转换"},
        {a.btn_stop, "停止"}};
    for (const auto& [button, text] : buttons) {
        SCOPED_TRACE(text);
        EXPECT_EQ(button->text(), QString::fromUtf8(text));
        EXPECT_EQ(button->isEnabled(), button != a.btn_stop);
    }
    EXPECT_EQ(a.listbox->count(), 0);
    EXPECT_EQ(a.listbox->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(a.out_entry->text().isEmpty());
    EXPECT_EQ(menu_entries(a.format_menu), QStringList({"txt", "docx", "pdf"}));
    EXPECT_EQ(a.format_menu->currentText(), "txt");
    EXPECT_EQ(a.chk_open_folder->text(), QStringLiteral("完成后打开输出目录"));
    EXPECT_TRUE(a.chk_open_folder->isChecked());
    EXPECT_EQ(a.chk_extract_images->text(), QStringLiteral("Word 提取图片"));
    EXPECT_FALSE(a.chk_extract_images->isChecked());
    EXPECT_EQ(a.lang_entry->text(), QStringLiteral("中文"));
    EXPECT_EQ(a.dpi_entry->text(), "200");
    EXPECT_EQ(a.chk_force_ocr->text(), QStringLiteral("强制 OCR"));
    EXPECT_FALSE(a.chk_force_ocr->isChecked());
    EXPECT_EQ(a.progress_bar->value(), 0);
    EXPECT_EQ(a.status_label->text(), QStringLiteral("待机…"));
    EXPECT_TRUE(a.log->toPlainText().isEmpty());
    EXPECT_TRUE(a.log->isReadOnly());
    EXPECT_EQ(group_titles(a.tab_convert),
              QStringList({QStringLiteral("PDF OCR 设置（自动：抽取失败才 OCR）"),
                           QStringLiteral("转换进度"), QStringLiteral("日志")}));
    const QStringList labels = label_texts(a.tab_convert);
    for (const char* text : {"输出目录：", "目标格式：", "语言：", "DPI："}) {
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    }
}

TEST(WindowLayout, ImageTabRowsAndInitialState) {
    AppFixture f;
    auto& a = *f.app;
    const std::pair<QPushButton*, const char*> buttons[] = {
        {a.img_btn_add_file, "添加图片"}, {a.img_btn_add_dir, "添加文件夹"},
        {a.img_btn_remove, "移除选中"},   {a.img_btn_clear, "清空列表"},
        {a.img_btn_pick_out, "更改..."},  {a.img_btn_start, "开始提取"},
        {a.img_btn_stop, "停止"}};
    for (const auto& [button, text] : buttons) {
        SCOPED_TRACE(text);
        EXPECT_EQ(button->text(), QString::fromUtf8(text));
        EXPECT_EQ(button->isEnabled(), button != a.img_btn_stop);
    }
    EXPECT_EQ(menu_entries(a.img_lang_menu),
              QStringList({QStringLiteral("中文（简体+英文）"), QStringLiteral("中文（简体）"),
                           QStringLiteral("英文")}));
    EXPECT_EQ(a.img_lang_menu->currentText(), QStringLiteral("中文（简体+英文）"));
    EXPECT_TRUE(a.img_chk_open_folder->isChecked());
    EXPECT_TRUE(a.img_out_entry->text().isEmpty());
    EXPECT_EQ(a.img_status_label->text(), QStringLiteral("待机…"));
    EXPECT_TRUE(a.img_log->isReadOnly());
    // No OCR settings frame, no DPI, no force-OCR and no picture option on this tab.
    EXPECT_EQ(group_titles(a.tab_image),
              QStringList({QStringLiteral("提取进度"), QStringLiteral("日志")}));
    EXPECT_TRUE(a.tab_image->findChildren<QCheckBox*>().size() == 1);
    EXPECT_TRUE(label_texts(a.tab_image).contains(QStringLiteral("OCR 语言：")));
}

TEST(WindowLayout, OnlyTheTaskListGrowsWithTheWindow) {
    AppFixture f;
    f.master->show();
    auto& a = *f.app;
    const int list_before = a.listbox->height();
    const int log_before = a.log->height();
    const int img_list_before = a.img_listbox->height();
    f.master->resize(860, 1130);
    QApplication::processEvents();
    f.app->nb->setCurrentWidget(a.tab_image);
    QApplication::processEvents();
    EXPECT_GE(a.listbox->height(), list_before + 250);
    EXPECT_EQ(a.log->height(), log_before);
    EXPECT_GE(a.img_listbox->height(), img_list_before + 250);
    // The start row stays centred.
    const QPoint start = a.btn_start->mapTo(a.tab_convert, QPoint(0, 0));
    const QPoint stop_end = a.btn_stop->mapTo(a.tab_convert, QPoint(a.btn_stop->width(), 0));
    EXPECT_NEAR(start.x(), a.tab_convert->width() - stop_end.x(), 20);
    // It also fits a 768-pixel-high laptop screen.
    EXPECT_LT(f.master->minimumSizeHint().height(), 700);
}

TEST(WindowLayout, FooterReportsTheTools) {
    struct Case {
        std::optional<QString> tess, data, poppler;
        const char* expected;
    };
    const Case cases[] = {
        {"/usr/bin/tesseract", "/td", "/usr/bin",
         "Tesseract: FOUND | Tessdata: FOUND | Poppler: FOUND"},
        {std::nullopt, std::nullopt, "/usr/bin",
         "Tesseract: NOT FOUND | Tessdata: NOT FOUND | Poppler: FOUND"},
        {"", "/td", std::nullopt, "Tesseract: NOT FOUND | Tessdata: FOUND | Poppler: NOT FOUND"},
    };
    const auto saved = std::make_tuple(TESSERACT_CMD, TESSDATA_DIR, POPLER_BIN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TESSERACT_CMD = c.tess;
        TESSDATA_DIR = c.data;
        POPLER_BIN = c.poppler;
        AppFixture f;
        EXPECT_EQ(f.app->footer->text(), QString::fromUtf8(c.expected));
    }
    std::tie(TESSERACT_CMD, TESSDATA_DIR, POPLER_BIN) = saved;
}
