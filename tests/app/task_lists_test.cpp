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
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>

#include "app/app_fixture.h"
#include "app/log_view.h"
#include "app/output_folder_row.h"
#include "app/task_list_panel.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::AppFixture;
using lx::test::choose;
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

    TaskListPanel& docs() const { return *f.doc().task_list(); }
    TaskListPanel& images() const { return *f.img().task_list(); }
    OutputFolderRow& doc_out() const { return *f.doc().output_row(); }
    OutputFolderRow& img_out() const { return *f.img().output_row(); }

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
    docs().add_folder_button()->click();
    const QStringList items = docs().paths();
    EXPECT_EQ(items.size(), 5);
    for (const char* name :
         {"docs/a.pdf", "docs/B.DOCX", "docs/c.txt", "docs/d.doc", "docs/sub/e.pdf"}) {
        EXPECT_TRUE(items.contains(path(name))) << name;
    }
    EXPECT_EQ(items.last(), path("docs/sub/e.pdf"));  // files of a folder before its sub-folders
    EXPECT_EQ(rows(docs().list()), items);
    EXPECT_EQ(f.doc_log(), QStringLiteral("已添加 5 个文件。\n"));
    EXPECT_EQ(f.picker_titles, QStringList{QStringLiteral("选择文件夹")});

    docs().add_folder_button()->click();  // the same folder again adds and logs nothing
    EXPECT_EQ(docs().paths(), items);
    EXPECT_EQ(f.doc_log(), QStringLiteral("已添加 5 个文件。\n"));
}

// The image tab's searchable PDFs in a folder added to the document tab are passed over, and
// the log says which folder and why.
TEST_F(TaskLists, TheProgramsOwnOutputFoldersAreNamedWhenPassedOver) {
    write_file(path("docs/图片OCR输出_PDF/photo.pdf"), "x");
    f.window->add_paths({path("docs")});
    EXPECT_FALSE(docs().paths().contains(path("docs/图片OCR输出_PDF/photo.pdf")));
    EXPECT_EQ(
        f.doc_log(),
        QStringLiteral("[跳过] %1 是本程序的输出目录，其中 1 个文件不转换\n已添加 5 个文件。\n")
            .arg(QDir::toNativeSeparators(path("docs/图片OCR输出_PDF"))));
}

TEST_F(TaskLists, FilePickersUseTheirTitlesAndFilters) {
    f.next_files = {path("img/1.png"), path("img/notes.txt")};
    images().add_files_button()->click();
    EXPECT_EQ(f.picker_titles.last(), QStringLiteral("选择图片"));
    EXPECT_EQ(f.picker_filters.first(),
              QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.tif *.tiff *.webp)"));
    EXPECT_EQ(images().paths(), QStringList{path("img/1.png")});
    EXPECT_EQ(f.img_log(), QStringLiteral("已添加 1 张图片。\n"));

    f.next_files = {path("docs/a.pdf"), path("docs/a.pdf"), path("img/1.png")};
    docs().add_files_button()->click();
    EXPECT_EQ(f.picker_titles.last(), QStringLiteral("选择文件"));
    EXPECT_EQ(f.picker_filters.size(), 5);
    EXPECT_EQ(f.picker_filters.first(), QStringLiteral("支持类型 (*.pdf *.doc *.docx *.txt)"));
    EXPECT_EQ(docs().paths(), QStringList{path("docs/a.pdf")});

    f.next_files.clear();  // cancelled
    docs().add_files_button()->click();
    EXPECT_EQ(docs().paths().size(), 1);
}

TEST_F(TaskLists, RemovingSelectedRowsAndClearing) {
    f.window->add_paths(
        {path("docs/a.pdf"), path("docs/c.txt"), path("docs/d.doc"), path("other/x.pdf")});
    docs().list()->item(0)->setSelected(true);
    docs().list()->item(2)->setSelected(true);
    docs().remove_button()->click();
    EXPECT_EQ(docs().paths(), QStringList({path("docs/c.txt"), path("other/x.pdf")}));
    EXPECT_EQ(rows(docs().list()), docs().paths());
    EXPECT_TRUE(f.doc_log().endsWith(QStringLiteral("已移除 2 个条目。\n")));

    const QString before = f.doc_log();
    docs().remove_button()->click();  // nothing selected: nothing happens
    EXPECT_EQ(f.doc_log(), before);

    docs().clear_button()->click();
    docs().clear_button()->click();  // an empty list is cleared and logged all the same
    EXPECT_TRUE(docs().paths().isEmpty());
    EXPECT_EQ(docs().list()->count(), 0);
    EXPECT_TRUE(f.doc_log().endsWith(QStringLiteral("已清空列表。\n已清空列表。\n")));
    EXPECT_TRUE(doc_out().folder().isEmpty());
}

TEST_F(TaskLists, DeleteKeyRemovesOnlyWhileTheListHasFocus) {
    f.window->show();
    QApplication::setActiveWindow(f.window.get());
    images().add_paths({path("img")});
    ASSERT_EQ(images().paths().size(), 2);
    f.window->tabs()->setCurrentWidget(&f.img());
    images().list()->item(0)->setSelected(true);

    img_out().entry()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), img_out().entry());
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    EXPECT_EQ(images().paths().size(), 2);

    images().list()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), images().list());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(QApplication::focusWidget(), &press);
    EXPECT_EQ(images().paths().size(), 1);
    EXPECT_TRUE(f.img_log().endsWith(QStringLiteral("已移除 1 个条目。\n")));
}

TEST_F(TaskLists, DropsOnTheFourTargets) {
    EXPECT_TRUE(
        drag_and_drop(docs().list()->viewport(), url_mime({path("docs/sub"), path("img/1.png")})));
    EXPECT_EQ(docs().paths(), QStringList{path("docs/sub/e.pdf")});

    EXPECT_TRUE(drag_and_drop(images().list()->viewport(), url_mime({path("img")})));
    EXPECT_EQ(images().paths().size(), 2);

    // A drop of plain text in the toolkit's list notation, as some file managers send it.
    auto* text = new QMimeData;
    text->setText(QStringLiteral("{%1} \"%2\"").arg(path("docs/a.pdf"), path("docs/c.txt")));
    EXPECT_TRUE(drag_and_drop(docs().list()->viewport(), text));
    EXPECT_EQ(docs().paths().size(), 3);

    // A file dropped on an output entry chooses its folder.
    EXPECT_TRUE(drag_and_drop(doc_out().entry(), url_mime({path("other/x.pdf"), path("docs")})));
    EXPECT_EQ(doc_out().folder(), path("other"));
    EXPECT_TRUE(doc_out().user_chose());

    EXPECT_TRUE(drag_and_drop(img_out().entry(), url_mime({path("missing-folder")})));
    EXPECT_TRUE(img_out().folder() == out("img", QStringLiteral("图片OCR输出_TXT")));
    EXPECT_FALSE(img_out().user_chose());
    EXPECT_TRUE(drag_and_drop(img_out().entry(), url_mime({path("other")})));
    EXPECT_EQ(img_out().folder(), path("other"));
    EXPECT_TRUE(img_out().user_chose());
}

TEST_F(TaskLists, DropsStayLiveDuringABatch) {
    f.window->set_busy(true);
    ASSERT_FALSE(doc_out().entry()->isEnabled());
    EXPECT_TRUE(drag_and_drop(doc_out().entry(), url_mime({path("other")})));
    EXPECT_EQ(doc_out().folder(), path("other"));
    EXPECT_TRUE(doc_out().user_chose());
    EXPECT_TRUE(drag_and_drop(img_out().entry(), url_mime({path("img")})));
    EXPECT_EQ(img_out().folder(), path("img"));
    EXPECT_TRUE(drag_and_drop(docs().list()->viewport(), url_mime({path("docs/a.pdf")})));
    EXPECT_EQ(docs().paths().size(), 1);
    // The OCR entries take no drops at all.
    EXPECT_FALSE(f.doc().language_entry()->acceptDrops());
    EXPECT_FALSE(f.doc().dpi_entry()->acceptDrops());
}

TEST_F(TaskLists, WithoutDropSupportNothingIsADropTarget) {
    AppFixture plain(/*dnd=*/false);
    EXPECT_FALSE(plain.doc().task_list()->list()->viewport()->acceptDrops());
    EXPECT_FALSE(plain.doc().output_row()->entry()->acceptDrops());
    EXPECT_FALSE(
        drag_and_drop(plain.doc().task_list()->list()->viewport(), url_mime({path("docs/a.pdf")})));
    EXPECT_TRUE(plain.doc().task_list()->paths().isEmpty());
}

TEST_F(TaskLists, DefaultOutputFolderFollowsTheListAndTheFormat) {
    f.window->add_paths({path("docs/a.pdf")});
    EXPECT_EQ(doc_out().folder(), out("docs", QStringLiteral("转换输出_TXT")));

    choose(f.doc().format_menu(), 2);
    EXPECT_EQ(doc_out().folder(), out("docs", QStringLiteral("转换输出_PDF")));

    f.window->add_paths({path("docs/sub/e.pdf")});
    EXPECT_EQ(doc_out().folder(), out("docs", QStringLiteral("转换输出_PDF")));
    f.window->add_paths({path("other/x.pdf")});
    EXPECT_EQ(doc_out().folder(), QDir::toNativeSeparators(QDir::cleanPath(tmp.path()) +
                                                           QStringLiteral("/转换输出_PDF")));

    // Typed text is overwritten by the next refresh while the tab is following, also by a
    // choice of the format already shown.
    doc_out().entry()->setText("typed");
    EXPECT_EQ(doc_out().folder(), "typed");
    EXPECT_FALSE(doc_out().user_chose());
    choose(f.doc().format_menu(), 2);
    EXPECT_NE(doc_out().folder(), "typed");

    // The image tab's default ignores the document format.
    images().add_paths({path("img/1.png"), path("img/2.JPG")});
    EXPECT_EQ(img_out().folder(), out("img", QStringLiteral("图片OCR输出_TXT")));
    // ... and follows its own output: searchable PDFs go to 图片OCR输出_PDF.
    f.img().output_menu()->setCurrentIndex(1);
    EXPECT_EQ(img_out().folder(), out("img", QStringLiteral("图片OCR输出_PDF")));
    f.img().output_menu()->setCurrentIndex(0);
    EXPECT_EQ(img_out().folder(), out("img", QStringLiteral("图片OCR输出_TXT")));

    // A picked folder stays whatever happens to the list.
    f.next_folder = path("other");
    doc_out().pick_button()->click();
    EXPECT_EQ(f.picker_titles.last(), QStringLiteral("选择输出目录"));
    f.window->add_paths({path("docs/c.txt")});
    choose(f.doc().format_menu(), 1);
    docs().clear_button()->click();
    EXPECT_EQ(doc_out().folder(), path("other"));

    // Removing the last image empties the following image entry.
    images().list()->selectAll();
    images().remove_button()->click();
    EXPECT_TRUE(img_out().folder().isEmpty());
}
