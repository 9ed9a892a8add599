// What a user sees of the window's state: disabled buttons that look disabled, a task list
// without a horizontal scroll bar, and pickers that open where the user is working.
#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include "app/app_fixture.h"
#include "app/output_folder_row.h"
#include "app/start_stop_row.h"
#include "app/task_list_panel.h"
#include "app/ui_style.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::AppFixture;
using lx::test::write_file;

namespace {

// The button's own background, away from its text.
QColor background_of(QPushButton* button) {
    const QImage image = button->grab().toImage();
    return image.pixelColor(2, 2);
}

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

}  // namespace

TEST(WindowLook, DisabledButtonsAreWashedOutAndStopHasItsOwnColour) {
    AppFixture f;
    f.window->show();
    QPushButton* start = f.doc().start_stop()->start_button();
    QPushButton* stop = f.doc().start_stop()->stop_button();
    struct Case {
        const char* name;
        QPushButton* button;
        const char* colour;
    };
    const Case cases[] = {
        {"开始转换", start, "#008CBA"},
        {"停止", stop, "#9E9E9E"},
        {"添加文件", f.doc().task_list()->add_files_button(), "#4CAF50"},
        {"清空列表", f.doc().task_list()->clear_button(), "#f44336"},
        {"图片 停止", f.img().start_stop()->stop_button(), "#9E9E9E"},
    };
    for (const bool busy : {false, true}) {
        f.window->set_busy(busy);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (busy ? " busy" : " idle"));
            const QColor own{QLatin1String(c.colour)};
            const QColor shown = background_of(c.button);
            if (c.button->isEnabled()) {
                EXPECT_EQ(shown.name(), own.name());
            } else {
                EXPECT_EQ(shown.name(), ui::disabled_background(own).name());
                // Plainly different from the enabled look, and lighter.
                EXPECT_GT(distance(shown, own), 60);
                EXPECT_GT(shown.lightness(), own.lightness());
            }
        }
    }
    // Idle and busy windows differ where a user looks: start and stop swap their looks.
    f.window->set_busy(false);
    const QColor idle_start = background_of(start);
    const QColor idle_stop = background_of(stop);
    f.window->set_busy(true);
    EXPECT_NE(background_of(start), idle_start);
    EXPECT_NE(background_of(stop), idle_stop);
}

TEST(WindowLook, ListsShowLongPathsWithoutAHorizontalScrollBar) {
    QTemporaryDir tmp;
    const QString deep = tmp.filePath(QString(60, QLatin1Char('d')) + "/" + QString(60, 'e'));
    const QString file = QDir::toNativeSeparators(deep + "/" + QString(80, 'f') + ".pdf");
    write_file(file, "x");
    AppFixture f;
    f.window->show();
    f.window->add_paths({file});
    QListWidget* docs = f.doc().task_list()->list();
    for (QListWidget* list : {docs, f.img().task_list()->list()}) {
        EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    }
    ASSERT_EQ(docs->count(), 1);
    EXPECT_EQ(docs->item(0)->toolTip(), file);
}

TEST(WindowLook, PickersStartWhereTheUserIsWorking) {
    QTemporaryDir tmp;
    const QString docs = QDir::toNativeSeparators(tmp.filePath("docs"));
    const QString pics = QDir::toNativeSeparators(tmp.filePath("pics"));
    write_file(docs + "/a.pdf", "x");
    write_file(pics + "/p.png", "x");
    AppFixture f;
    TaskListPanel* doc_list = f.doc().task_list();
    TaskListPanel* img_list = f.img().task_list();

    // Adding to an empty list leaves the start to the picker; then the last item's folder.
    doc_list->add_files_button()->click();
    doc_list->add_paths({docs + "/a.pdf"});
    doc_list->add_files_button()->click();
    doc_list->add_folder_button()->click();
    img_list->add_folder_button()->click();
    img_list->add_paths({pics + "/p.png"});
    img_list->add_files_button()->click();
    EXPECT_EQ(f.picker_starts, QStringList({QString(), docs, docs, QString(), pics}));

    // 更改… starts at the entry's folder, its nearest existing parent, or the home folder.
    struct Case {
        const char* name;
        QString entry;
        QString start;
    };
    const Case cases[] = {
        {"existing folder", docs, docs},
        {"missing below an existing one", docs + "/new/deeper", docs},
        {"a file", docs + "/a.pdf", docs},
        {"empty", QString(), QDir::toNativeSeparators(QDir::homePath())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.picker_starts.clear();
        for (OutputFolderRow* row : {f.doc().output_row(), f.img().output_row()}) {
            row->set_folder(c.entry);
            row->pick_button()->click();
        }
        EXPECT_EQ(f.picker_starts, QStringList({c.start, c.start}));
    }
}
