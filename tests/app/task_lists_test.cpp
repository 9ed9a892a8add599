// Filling the lists from pickers and drops, removing and clearing, and the output folder that
// follows each list until the user picks one.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "app/app_fixture.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::AppFixture;
using lx::test::write_file;

namespace {

class TaskLists : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        for (const char* name :
             {"docs/a.pdf", "docs/B.DOCX", "docs/c.txt", "docs/d.doc", "docs/skip.txt.bak",
              "docs/sub/e.pdf", "img/1.png", "img/2.JPG", "img/notes.txt", "other/x.pdf"}) {
            write_file(path(name), "x");
        }
    }
    QString path(const QString& rel) const { return QDir::cleanPath(tmp.filePath(rel)); }
    QString out(const QString& dir, const QString& name) const {
        return QDir::toNativeSeparators(path(dir) + "/" + name);
    }

    QTemporaryDir tmp;
    AppFixture f;
};

QStringList rows(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out.append(list->item(i)->text());
    return out;
}

// A drag entering, moving over and dropped on a widget, as a file manager sends it.
bool drag_and_drop(QWidget* target, QMimeData* mime) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(6, 6), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QMimeData* url_mime(const QStringList& paths) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths) urls.append(QUrl::fromLocalFile(p));
    mime->setUrls(urls);
    return mime;
}

}  // namespace

TEST_F(TaskLists, AddingAFolderTakesDocumentsRecursivelyOnceAndLogs) {
    f.next_folder = path("docs");
    f.app->add_dir();
    const QStringList items = f.app->task_items;
    EXPECT_EQ(items.size(), 5);
    for (const char* name :
         {"docs/a.pdf", "docs/B.DOCX", "docs/c.txt", "docs/d.doc", "docs/sub/e.pdf"}) {
        EXPECT_TRUE(items.contains(path(name))) << name;
    }
    EXPECT_EQ(items.last(), path("docs/sub/e.pdf"));  // files of a folder before its sub-folders
    EXPECT_EQ(rows(f.app->listbox), items);
    EXPECT_EQ(f.doc_log(), QStringLiteral("已添加 5 个文件。\n"));
    EXPECT_EQ(f.picker_titles, QStringList{QStringLiteral("选择文件夹")});

    f.app->add_dir();  // the same folder again adds and logs nothing
    EXPECT_EQ(f.app->task_items, items);
    EXPECT_EQ(f.doc_log(), QStringLiteral("已添加 5 个文件。\n"));
}

TEST_F(TaskLists, FilePickersUseTheirTitlesAndFilters) {
    f.next_files = {path("img/1.png"), path("img/notes.txt")};
    f.app->add_images();
    EXPECT_EQ(f.picker_titles.last(), QStringLiteral("选择图片"));
    EXPECT_EQ(f.picker_filters.first(),
              QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.tif *.tiff *.webp)"));
    EXPECT_EQ(f.app->image_items, QStringList{path("img/1.png")});
    EXPECT_EQ(f.img_log(), QStringLiteral("已添加 1 张图片。\n"));

    f.next_files = {path("docs/a.pdf"), path("docs/a.pdf"), path("img/1.png")};
    f.app->add_files();
    EXPECT_EQ(f.picker_titles.last(), QStringLiteral("选择文件"));
    EXPECT_EQ(f.picker_filters.size(), 5);
    EXPECT_EQ(f.picker_filters.first(), QStringLiteral("支持类型 (*.pdf *.doc *.docx *.txt)"));
    EXPECT_EQ(f.app->task_items, QStringList{path("docs/a.pdf")});

    f.next_files.clear();  // cancelled
    f.app->add_files();
    EXPECT_EQ(f.app->task_items.size(), 1);
}

TEST_F(TaskLists, RemovingSelectedRowsAndClearing) {
    f.app->add_paths(
        {path("docs/a.pdf"), path("docs/c.txt"), path("docs/d.doc"), path("other/x.pdf")});
    f.app->listbox->item(0)->setSelected(true);
    f.app->listbox->item(2)->setSelected(true);
    f.app->remove_selected();
    EXPECT_EQ(f.app->task_items, QStringList({path("docs/c.txt"), path("other/x.pdf")}));
    EXPECT_EQ(rows(f.app->listbox), f.app->task_items);
    EXPECT_TRUE(f.doc_log().endsWith(QStringLiteral("已移除 2 个条目。\n")));

    const QString before = f.doc_log();
    f.app->remove_selected();  // nothing selected: nothing happens
    EXPECT_EQ(f.doc_log(), before);

    f.app->clear_list();
    f.app->clear_list();  // an empty list is cleared and logged all the same
    EXPECT_TRUE(f.app->task_items.isEmpty());
    EXPECT_EQ(f.app->listbox->count(), 0);
    EXPECT_TRUE(f.doc_log().endsWith(QStringLiteral("已清空列表。\n已清空列表。\n")));
    EXPECT_TRUE(f.app->output_folder.get().isEmpty());
}

TEST_F(TaskLists, DeleteKeyRemovesOnlyWhileTheListHasFocus) {
    f.master->show();
    QApplication::setActiveWindow(f.master.get());
    f.app->add_image_paths({path("img")});
    ASSERT_EQ(f.app->image_items.size(), 2);
    f.app->nb->setCurrentWidget(f.app->tab_image);
    f.app->img_listbox->item(0)->setSelected(true);

    f.app->img_out_entry->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f.app->img_out_entry);
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    EXPECT_EQ(f.app->image_items.size(), 2);

    f.app->img_listbox->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f.app->img_listbox);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(QApplication::focusWidget(), &press);
    EXPECT_EQ(f.app->image_items.size(), 1);
    EXPECT_TRUE(f.img_log().endsWith(QStringLiteral("已移除 1 个条目。\n")));
}

TEST_F(TaskLists, DropsOnTheFourTargets) {
    auto& a = *f.app;
    EXPECT_TRUE(
        drag_and_drop(a.listbox->viewport(), url_mime({path("docs/sub"), path("img/1.png")})));
    EXPECT_EQ(a.task_items, QStringList{path("docs/sub/e.pdf")});

    EXPECT_TRUE(drag_and_drop(a.img_listbox->viewport(), url_mime({path("img")})));
    EXPECT_EQ(a.image_items.size(), 2);

    // A drop of plain text in the toolkit's list notation, as some file managers send it.
    auto* text = new QMimeData;
    text->setText(QStringLiteral("{%1} \"%2\"").arg(path("docs/a.pdf"), path("docs/c.txt")));
    EXPECT_TRUE(drag_and_drop(a.listbox->viewport(), text));
    EXPECT_EQ(a.task_items.size(), 3);

    // A file dropped on an output entry chooses its folder.
    EXPECT_TRUE(drag_and_drop(a.out_entry, url_mime({path("other/x.pdf"), path("docs")})));
    EXPECT_EQ(a.output_folder.get(), path("other"));
    EXPECT_TRUE(a.user_set_output);

    EXPECT_TRUE(drag_and_drop(a.img_out_entry, url_mime({path("missing-folder")})));
    EXPECT_TRUE(a.image_output_folder.get() == out("img", QStringLiteral("图片OCR输出_TXT")));
    EXPECT_FALSE(a.image_user_set_output);
    EXPECT_TRUE(drag_and_drop(a.img_out_entry, url_mime({path("other")})));
    EXPECT_EQ(a.image_output_folder.get(), path("other"));
    EXPECT_TRUE(a.image_user_set_output);
}

TEST_F(TaskLists, DropsStayLiveDuringABatch) {
    auto& a = *f.app;
    a.set_busy(true);
    ASSERT_FALSE(a.out_entry->isEnabled());
    EXPECT_TRUE(drag_and_drop(a.out_entry, url_mime({path("other")})));
    EXPECT_EQ(a.output_folder.get(), path("other"));
    EXPECT_TRUE(a.user_set_output);
    EXPECT_TRUE(drag_and_drop(a.img_out_entry, url_mime({path("img")})));
    EXPECT_EQ(a.image_output_folder.get(), path("img"));
    EXPECT_TRUE(drag_and_drop(a.listbox->viewport(), url_mime({path("docs/a.pdf")})));
    EXPECT_EQ(a.task_items.size(), 1);
    // The OCR entries take no drops at all.
    EXPECT_FALSE(a.lang_entry->acceptDrops());
    EXPECT_FALSE(a.dpi_entry->acceptDrops());
}

TEST_F(TaskLists, WithoutDropSupportNothingIsADropTarget) {
    AppFixture plain(/*dnd=*/false);
    EXPECT_FALSE(plain.app->listbox->viewport()->acceptDrops());
    EXPECT_FALSE(plain.app->out_entry->acceptDrops());
    EXPECT_FALSE(drag_and_drop(plain.app->listbox->viewport(), url_mime({path("docs/a.pdf")})));
    EXPECT_TRUE(plain.app->task_items.isEmpty());
}

TEST_F(TaskLists, DefaultOutputFolderFollowsTheListAndTheFormat) {
    auto& a = *f.app;
    a.add_paths({path("docs/a.pdf")});
    EXPECT_EQ(a.output_folder.get(), out("docs", QStringLiteral("转换输出_TXT")));
    EXPECT_EQ(a.out_entry->text(), a.output_folder.get());

    a.format_menu->setCurrentIndex(2);
    QMetaObject::invokeMethod(a.format_menu, "activated", Q_ARG(int, 2));
    EXPECT_EQ(a.output_folder.get(), out("docs", QStringLiteral("转换输出_PDF")));

    a.add_paths({path("docs/sub/e.pdf")});
    EXPECT_EQ(a.output_folder.get(), out("docs", QStringLiteral("转换输出_PDF")));
    a.add_paths({path("other/x.pdf")});
    EXPECT_EQ(a.output_folder.get(), QDir::toNativeSeparators(QDir::cleanPath(tmp.path()) +
                                                              QStringLiteral("/转换输出_PDF")));

    // Typed text is overwritten by the next refresh while the tab is following, also by a
    // choice of the format already shown.
    a.out_entry->setText("typed");
    Q_EMIT a.out_entry->textEdited("typed");
    EXPECT_EQ(a.output_folder.get(), "typed");
    QMetaObject::invokeMethod(a.format_menu, "activated", Q_ARG(int, 2));
    EXPECT_NE(a.output_folder.get(), "typed");

    // The image tab's default ignores the document format.
    a.add_image_paths({path("img/1.png"), path("img/2.JPG")});
    EXPECT_EQ(a.image_output_folder.get(), out("img", QStringLiteral("图片OCR输出_TXT")));

    // A picked folder stays whatever happens to the list.
    f.next_folder = path("other");
    a.pick_output_dir();
    EXPECT_EQ(f.picker_titles.last(), QStringLiteral("选择输出目录"));
    a.add_paths({path("docs/c.txt")});
    QMetaObject::invokeMethod(a.format_menu, "activated", Q_ARG(int, 1));
    a.clear_list();
    EXPECT_EQ(a.output_folder.get(), path("other"));

    // Removing the last image empties the following image entry.
    a.img_listbox->selectAll();
    a.remove_selected_images();
    EXPECT_TRUE(a.image_output_folder.get().isEmpty());
}
