// The window as it opens: title, size, tabs, the widgets of every row with their texts and
// initial states, and the footer.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>

#include "app/app_fixture.h"
#include "app/app_title.h"
#include "app/log_view.h"
#include "app/output_folder_row.h"
#include "app/progress_panel.h"
#include "app/start_stop_row.h"
#include "app/task_list_panel.h"
#include "app/ui_style.h"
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
    MainWindow& w = *f.window;
    EXPECT_EQ(w.windowTitle(), APP_TITLE);
    EXPECT_TRUE(APP_TITLE.startsWith(QStringLiteral("岚序文档格式互转工具   ")));
    EXPECT_EQ(w.size(), QSize(860, 830));
    ASSERT_EQ(w.tabs()->count(), 2);
    EXPECT_EQ(w.tabs()->tabText(0), QStringLiteral("文件互转"));
    EXPECT_EQ(w.tabs()->tabText(1), QStringLiteral("图片文字提取"));
    EXPECT_EQ(w.tabs()->currentWidget(), w.document_tab());
    EXPECT_EQ(w.tabs()->widget(1), w.image_tab());
}

TEST(WindowLayout, DocumentTabRowsAndInitialState) {
    AppFixture f;
    DocumentTab& d = f.doc();
    TaskListPanel* list = d.task_list();
    QPushButton* stop = d.start_stop()->stop_button();
    const std::pair<QPushButton*, const char*> buttons[] = {
        {list->add_files_button(), "添加文件"},
        {list->add_folder_button(), "添加文件夹"},
        {list->remove_button(), "移除选中"},
        {list->clear_button(), "清空列表"},
        {d.output_row()->pick_button(), "更改..."},
        {d.start_stop()->start_button(), "开始转换"},
        {stop, "停止"}};
    for (const auto& [button, text] : buttons) {
        SCOPED_TRACE(text);
        EXPECT_EQ(button->text(), QString::fromUtf8(text));
        EXPECT_EQ(button->isEnabled(), button != stop);
    }
    EXPECT_EQ(list->list()->count(), 0);
    EXPECT_EQ(list->list()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(d.output_row()->entry()->text().isEmpty());
    EXPECT_EQ(menu_entries(d.format_menu()), QStringList({"txt", "docx", "pdf"}));
    EXPECT_EQ(d.format_menu()->currentText(), "txt");
    EXPECT_EQ(d.open_folder_check()->text(), QStringLiteral("完成后打开输出目录"));
    EXPECT_TRUE(d.open_folder_check()->isChecked());
    EXPECT_EQ(d.extract_images_check()->text(), QStringLiteral("Word 提取图片"));
    EXPECT_FALSE(d.extract_images_check()->isChecked());
    EXPECT_EQ(d.language_entry()->text(), QStringLiteral("中文"));
    EXPECT_EQ(d.dpi_entry()->text(), "200");
    EXPECT_EQ(d.force_ocr_check()->text(), QStringLiteral("强制 OCR"));
    EXPECT_FALSE(d.force_ocr_check()->isChecked());
    EXPECT_EQ(d.progress()->bar()->value(), 0);
    EXPECT_EQ(d.progress()->status_label()->text(), QStringLiteral("待机…"));
    EXPECT_TRUE(d.log()->text().isEmpty());
    EXPECT_TRUE(d.log()->editor()->isReadOnly());
    EXPECT_EQ(group_titles(&d), QStringList({QStringLiteral("PDF OCR 设置（自动：抽取失败才 OCR）"),
                                             QStringLiteral("转换进度"), QStringLiteral("日志")}));
    const QStringList labels = label_texts(&d);
    for (const char* text : {"输出目录：", "目标格式：", "语言：", "DPI："}) {
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    }
    // The request the start button sends, as the widgets stand.
    const BatchRequest r = d.request();
    EXPECT_EQ(r.kind, BatchKind::Documents);
    EXPECT_EQ(r.target, Target::Txt);
    EXPECT_EQ(r.lang, QStringLiteral("中文"));
    EXPECT_EQ(r.dpi_text, "200");
    EXPECT_FALSE(r.force_ocr);
    EXPECT_FALSE(r.extract_images);
    EXPECT_FALSE(r.keep_folders);
    EXPECT_FALSE(d.keep_folders_check()->isChecked());
    EXPECT_EQ(d.skip_done_check()->text(), QStringLiteral("跳过已转换的文件"));
    EXPECT_FALSE(r.skip_done);
    d.skip_done_check()->setChecked(true);
    EXPECT_TRUE(d.request().skip_done);
}

// "保留原版式" beside the target format, shown for pdf only: on where LibreOffice was found,
// otherwise off and disabled with the reason as its tooltip.
TEST(WindowLayout, TheLayoutTickFollowsTheTargetAndLibreOffice) {
    struct Case {
        const char* name;
        bool libreoffice;
    };
    for (const Case& c : {Case{"without LibreOffice", false}, Case{"with LibreOffice", true}}) {
        SCOPED_TRACE(c.name);
        ToolPaths tools;
        if (c.libreoffice) tools.soffice = QStringLiteral("/usr/bin/soffice");
        AppFixture f(true, tools);
        DocumentTab& d = f.doc();
        QCheckBox* tick = d.keep_layout_check();
        EXPECT_EQ(tick->text(), QStringLiteral("保留原版式"));
        EXPECT_FALSE(tick->isVisibleTo(&d));
        d.format_menu()->setCurrentIndex(2);  // pdf
        EXPECT_TRUE(tick->isVisibleTo(&d));
        EXPECT_EQ(tick->isEnabled(), c.libreoffice);
        EXPECT_EQ(tick->isChecked(), c.libreoffice);
        EXPECT_EQ(d.request().keep_layout, c.libreoffice);
        EXPECT_EQ(tick->toolTip().contains(QStringLiteral("未找到 LibreOffice")), !c.libreoffice);
        d.format_menu()->setCurrentIndex(1);  // docx
        EXPECT_FALSE(tick->isVisibleTo(&d));
    }
}

TEST(WindowLayout, ImageTabRowsAndInitialState) {
    AppFixture f;
    ImageTab& i = f.img();
    TaskListPanel* list = i.task_list();
    QPushButton* stop = i.start_stop()->stop_button();
    const std::pair<QPushButton*, const char*> buttons[] = {
        {list->add_files_button(), "添加图片"},
        {list->add_folder_button(), "添加文件夹"},
        {list->remove_button(), "移除选中"},
        {list->clear_button(), "清空列表"},
        {i.output_row()->pick_button(), "更改..."},
        {i.start_stop()->start_button(), "开始提取"},
        {stop, "停止"}};
    for (const auto& [button, text] : buttons) {
        SCOPED_TRACE(text);
        EXPECT_EQ(button->text(), QString::fromUtf8(text));
        EXPECT_EQ(button->isEnabled(), button != stop);
    }
    EXPECT_EQ(menu_entries(i.language_menu()),
              QStringList({QStringLiteral("中文（简体+英文）"), QStringLiteral("中文（简体）"),
                           QStringLiteral("英文")}));
    EXPECT_EQ(i.language_menu()->currentText(), QStringLiteral("中文（简体+英文）"));
    EXPECT_TRUE(i.open_folder_check()->isChecked());
    EXPECT_TRUE(i.output_row()->entry()->text().isEmpty());
    EXPECT_EQ(i.progress()->status_label()->text(), QStringLiteral("待机…"));
    EXPECT_TRUE(i.log()->editor()->isReadOnly());
    // No OCR settings frame, no DPI, no force-OCR and no picture option on this tab; the ticks
    // besides the folder's are the merge, open only for PDF output, the subfolders' and the
    // resume's.
    EXPECT_EQ(group_titles(&i), QStringList({QStringLiteral("提取进度"), QStringLiteral("日志")}));
    EXPECT_EQ(i.findChildren<QCheckBox*>().size(), 4);
    EXPECT_EQ(i.skip_done_check()->text(), QStringLiteral("跳过已转换的文件"));
    EXPECT_FALSE(i.skip_done_check()->isChecked());
    EXPECT_EQ(i.keep_folders_check()->text(), QStringLiteral("保留子文件夹结构"));
    EXPECT_FALSE(i.keep_folders_check()->isChecked());
    EXPECT_TRUE(label_texts(&i).contains(QStringLiteral("OCR 语言：")));
    EXPECT_EQ(menu_entries(i.output_menu()),
              QStringList({QStringLiteral("TXT"), QStringLiteral("可搜索 PDF")}));
    EXPECT_EQ(i.output_menu()->currentText(), QStringLiteral("TXT"));
    EXPECT_EQ(i.merge_check()->text(), QStringLiteral("合并为一个 PDF"));
    EXPECT_FALSE(i.merge_check()->isEnabled());
    EXPECT_FALSE(i.merge_check()->isChecked());
    const BatchRequest r = i.request();
    EXPECT_EQ(r.kind, BatchKind::Images);
    EXPECT_EQ(r.lang, QStringLiteral("中文（简体+英文）"));
    EXPECT_EQ(r.target, Target::Txt);
    EXPECT_FALSE(r.merge_pdf);

    // PDF output opens the merge tick; the request carries both.
    i.output_menu()->setCurrentIndex(1);
    EXPECT_TRUE(i.merge_check()->isEnabled());
    i.merge_check()->setChecked(true);
    EXPECT_EQ(i.request().target, Target::Pdf);
    EXPECT_TRUE(i.request().merge_pdf);
    i.output_menu()->setCurrentIndex(0);
    EXPECT_FALSE(i.merge_check()->isEnabled());
    EXPECT_FALSE(i.request().merge_pdf);
}

TEST(WindowLayout, OnlyTheTaskListGrowsWithTheWindow) {
    AppFixture f;
    MainWindow& w = *f.window;
    w.show();
    QListWidget* list = f.doc().task_list()->list();
    QListWidget* img_list = f.img().task_list()->list();
    QWidget* log = f.doc().log()->editor();
    const int list_before = list->height();
    const int log_before = log->height();
    const int img_list_before = img_list->height();
    w.resize(860, 1130);
    QApplication::processEvents();
    w.tabs()->setCurrentWidget(w.image_tab());
    QApplication::processEvents();
    EXPECT_GE(list->height(), list_before + 250);
    EXPECT_EQ(log->height(), log_before);
    EXPECT_GE(img_list->height(), img_list_before + 250);
    // The start row stays centred.
    QWidget* tab = w.document_tab();
    QPushButton* start = f.doc().start_stop()->start_button();
    QPushButton* stop = f.doc().start_stop()->stop_button();
    const QPoint start_pos = start->mapTo(tab, QPoint(0, 0));
    const QPoint stop_end = stop->mapTo(tab, QPoint(stop->width(), 0));
    EXPECT_NEAR(start_pos.x(), tab->width() - stop_end.x(), 20);
    // It also fits a 768-pixel-high laptop screen.
    EXPECT_LT(w.minimumSizeHint().height(), 700);
}

TEST(WindowLayout, FooterReportsTheTools) {
    struct Case {
        std::optional<QString> tess, data, poppler;
        const char* expected;
    };
    const Case cases[] = {
        {"/usr/bin/tesseract", "/td", "/usr/bin",
         "Tesseract: FOUND | Tessdata: FOUND | Poppler: FOUND | PaddleOCR 模型: NOT FOUND"},
        {std::nullopt, std::nullopt, "/usr/bin",
         "Tesseract: NOT FOUND | Tessdata: NOT FOUND | Poppler: FOUND | PaddleOCR 模型: NOT FOUND"},
        {"", "/td", std::nullopt,
         "Tesseract: NOT FOUND | Tessdata: FOUND | Poppler: NOT FOUND | PaddleOCR 模型: NOT FOUND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ToolPaths tools;
        tools.tesseract = c.tess;
        tools.tessdata = c.data;
        tools.poppler_bin = c.poppler;
        AppFixture f(true, tools);
        EXPECT_EQ(f.window->footer()->text(), QString::fromUtf8(c.expected));
    }
}

namespace {

// The option-like widgets of a tab as it is shown: each visible one's box in the tab.
struct Placed {
    QString name;
    QWidget* widget;
    QRect box;
};
QString name_of(QWidget* w) {
    if (auto* c = qobject_cast<QCheckBox*>(w)) return c->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* m = qobject_cast<QComboBox*>(w)) return QStringLiteral("menu ") + m->itemText(0);
    return QStringLiteral("entry ") + w->objectName();
}
QList<Placed> placed_options(QWidget* tab) {
    QList<Placed> out;
    for (QWidget* w : tab->findChildren<QWidget*>()) {
        if (!qobject_cast<QCheckBox*>(w) && !qobject_cast<QComboBox*>(w) &&
            !qobject_cast<QLabel*>(w) && !qobject_cast<QLineEdit*>(w)) {
            continue;
        }
        if (!w->isVisibleTo(tab)) continue;
        out.append({name_of(w), w, QRect(w->mapTo(tab, QPoint(0, 0)), w->size())});
    }
    return out;
}

// Every option whole: inside the tab, as wide as it asks to be (a check box's text or a menu's
// entry is never cut), none over another, and every entry of a menu fits its field.
void expect_whole(QWidget* tab) {
    const QList<Placed> all = placed_options(tab);
    ASSERT_GT(all.size(), 5);
    for (const Placed& p : all) {
        SCOPED_TRACE(p.name.toStdString());
        EXPECT_TRUE(tab->rect().contains(p.box)) << p.box.x() << "+" << p.box.width();
        if (!qobject_cast<QLineEdit*>(p.widget) &&
            p.widget->sizePolicy().horizontalPolicy() != QSizePolicy::Expanding) {
            EXPECT_GE(p.box.width(), p.widget->sizeHint().width());
        }
        if (auto* menu = qobject_cast<QComboBox*>(p.widget)) {
            QStyleOptionComboBox opt;
            opt.initFrom(menu);
            opt.editable = false;
            const int field =
                menu->style()
                    ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, menu)
                    .width();
            for (int i = 0; i < menu->count(); ++i) {
                EXPECT_LE(QFontMetrics(menu->font()).horizontalAdvance(menu->itemText(i)), field)
                    << menu->itemText(i).toStdString();
            }
        }
        for (const Placed& q : all) {
            if (&q != &p && p.box.intersects(q.box)) {
                ADD_FAILURE() << p.name.toStdString() << " overlaps " << q.name.toStdString();
            }
        }
    }
}

QMap<QString, QRect> boxes(QWidget* tab) {
    QMap<QString, QRect> out;
    for (const Placed& p : placed_options(tab)) out.insert(p.name, p.box);
    return out;
}

}  // namespace

// At 860 × 830 every option of both tabs is whole, for every target format, and none moves
// when the format changes (保留原版式 comes and goes in a place of its own).
TEST(WindowLayout, At860By830EveryOptionIsWholeAndNoneMovesWithTheFormat) {
    ToolPaths tools;
    tools.soffice = QStringLiteral("/usr/bin/soffice");
    AppFixture f(true, tools);
    MainWindow& w = *f.window;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.size(), QSize(860, 830));
    EXPECT_LE(w.minimumSizeHint().width(), 860);

    const std::pair<QWidget*, QComboBox*> tabs[] = {{w.document_tab(), f.doc().format_menu()},
                                                    {w.image_tab(), f.img().output_menu()}};
    for (const auto& [tab, menu] : tabs) {
        w.tabs()->setCurrentWidget(tab);
        QApplication::processEvents();
        QMap<QString, QRect> first;
        for (int i = 0; i < menu->count(); ++i) {
            SCOPED_TRACE(menu->itemText(i).toStdString());
            menu->setCurrentIndex(i);
            QApplication::processEvents();
            expect_whole(tab);
            const QMap<QString, QRect> now = boxes(tab);
            if (i == 0) first = now;
            for (auto it = first.cbegin(); it != first.cend(); ++it) {
                if (it.key() == QStringLiteral("待机…")) continue;
                ASSERT_TRUE(now.contains(it.key())) << it.key().toStdString();
                EXPECT_EQ(now.value(it.key()), it.value()) << it.key().toStdString();
            }
        }
    }
    // 保留原版式 only with pdf, in the place kept for it.
    EXPECT_TRUE(f.doc().keep_layout_check()->isVisibleTo(w.document_tab()));
    f.doc().format_menu()->setCurrentIndex(0);
    EXPECT_FALSE(f.doc().keep_layout_check()->isVisibleTo(w.document_tab()));
}

// The cells kept free take what is planned for them — a recognition-engine menu beside the
// language on both tabs, a third common tick — and the window still opens at 860 × 830 with
// every option whole.
TEST(WindowLayout, TheEngineMenusAndTheSkipTickFitBesideTheOthers) {
    AppFixture f;
    MainWindow& w = *f.window;
    for (BatchTab* tab : {static_cast<BatchTab*>(&f.doc()), static_cast<BatchTab*>(&f.img())}) {
        bool engine = false;
        for (QComboBox* menu : tab->findChildren<QComboBox*>()) {
            engine = engine || menu->findText(QStringLiteral("PaddleOCR")) >= 0;
        }
        EXPECT_TRUE(engine);
        bool skip = false;
        for (QCheckBox* check : tab->findChildren<QCheckBox*>()) {
            skip = skip || check->text() == QStringLiteral("跳过已转换的文件");
        }
        EXPECT_TRUE(skip);
    }
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.size(), QSize(860, 830));
    EXPECT_LE(w.minimumSizeHint().width(), 860);
    for (QWidget* tab :
         {static_cast<QWidget*>(w.document_tab()), static_cast<QWidget*>(w.image_tab())}) {
        w.tabs()->setCurrentWidget(tab);
        QApplication::processEvents();
        expect_whole(tab);
    }
}
