// The two tab pages, built from the same rows.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/tab_rows.h"
#include "app/ui_style.h"
#include "app/unified_doc_converter_app.h"
#include "app/widget_bindings.h"

namespace lx {

namespace {

QVBoxLayout* tab_layout(QWidget* tab) {
    auto* v = new QVBoxLayout(tab);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    return v;
}

QComboBox* make_menu(const QStringList& entries, int width_chars, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setFont(ui::font(11));
    combo->addItems(entries);
    combo->setMinimumWidth(ui::char_width(combo->font(), width_chars) + 24);
    return combo;
}

QCheckBox* make_check(const QString& text, int points, QWidget* parent) {
    auto* c = new QCheckBox(text, parent);
    c->setFont(ui::font(points));
    return c;
}

// Delete on a list box removes its selected rows. Key presses reach only the widget with the
// keyboard focus, so this acts only while the list has it.
class DeleteKeyFilter : public QObject {
public:
    DeleteKeyFilter(QObject* parent, std::function<void()> action)
        : QObject(parent), action_(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            action_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action_;
};

void bind_delete_key(QListWidget* list, std::function<void()> action) {
    list->installEventFilter(new DeleteKeyFilter(list, std::move(action)));
}

void fill_list(QListWidget* list, const QStringList& items) {
    list->setUpdatesEnabled(false);
    list->clear();
    list->addItems(items);
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        item->setToolTip(item->text());
    }
    list->setUpdatesEnabled(true);
}

}  // namespace

void UnifiedDocConverterApp::build_tab_convert() {
    QVBoxLayout* tab = tab_layout(tab_convert);

    const ui::ListButtons buttons = ui::add_list_buttons_row(tab, QStringLiteral("添加文件"));
    btn_add_file = buttons.add_file;
    btn_add_dir = buttons.add_dir;
    btn_remove = buttons.remove;
    btn_clear = buttons.clear;
    QObject::connect(btn_add_file, &QPushButton::clicked, master, [this] { add_files(); });
    QObject::connect(btn_add_dir, &QPushButton::clicked, master, [this] { add_dir(); });
    QObject::connect(btn_remove, &QPushButton::clicked, master, [this] { remove_selected(); });
    QObject::connect(btn_clear, &QPushButton::clicked, master, [this] { clear_list(); });

    listbox = ui::add_list_row(tab);
    bind_delete_key(listbox, [this] { remove_selected(); });
    init_dnd(listbox, QStringLiteral("doc"));

    const ui::OutputRow out = ui::add_output_row(tab);
    out_entry = out.entry;
    btn_pick_out = out.pick;
    bind_line_edit(out_entry, output_folder);
    QObject::connect(btn_pick_out, &QPushButton::clicked, master, [this] { pick_output_dir(); });
    init_dnd(out_entry, QStringLiteral("out_doc"));

    QWidget* options = ui::add_options_row(tab);
    auto* opt = static_cast<QHBoxLayout*>(options->layout());
    opt->addWidget(ui::make_label(QStringLiteral("目标格式："), 11, options));
    format_menu = make_menu({QStringLiteral("txt"), QStringLiteral("docx"), QStringLiteral("pdf")},
                            10, options);
    opt->addWidget(ui::padded(format_menu, 6, 0, 18, 0));
    bind_combo_box(format_menu, target_format);
    chk_open_folder = make_check(QStringLiteral("完成后打开输出目录"), 11, options);
    opt->addWidget(chk_open_folder);
    bind_check_box(chk_open_folder, open_folder_after);
    chk_extract_images = make_check(QStringLiteral("Word 提取图片"), 11, options);
    opt->addWidget(ui::padded(chk_extract_images, 18, 0, 0, 0));
    bind_check_box(chk_extract_images, extract_images_var);
    opt->addStretch(1);

    QGroupBox* ocr = ui::make_group(QStringLiteral("PDF OCR 设置（自动：抽取失败才 OCR）"), 10);
    auto* grid = new QGridLayout(ocr);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->addWidget(ui::padded(ui::make_label(QStringLiteral("语言："), 10, ocr), 6, 6, 6, 6), 0, 0,
                    Qt::AlignLeft);
    lang_entry = new QLineEdit(ocr);
    lang_entry->setFont(ui::font(10));
    lang_entry->setFixedWidth(ui::char_width(lang_entry->font(), 12) + 8);
    lang_entry->setAcceptDrops(false);  // only the lists and output entries take drops
    bind_line_edit(lang_entry, ocr_lang);
    grid->addWidget(lang_entry, 0, 1, Qt::AlignLeft);
    grid->addWidget(ui::padded(ui::make_label(QStringLiteral("DPI："), 10, ocr), 16, 0, 6, 0), 0, 2,
                    Qt::AlignLeft);
    dpi_entry = new QLineEdit(ocr);
    dpi_entry->setFont(ui::font(10));
    dpi_entry->setFixedWidth(ui::char_width(dpi_entry->font(), 6) + 8);
    dpi_entry->setAcceptDrops(false);
    bind_line_edit(dpi_entry, pdf_dpi);
    grid->addWidget(dpi_entry, 0, 3, Qt::AlignLeft);
    chk_force_ocr = make_check(QStringLiteral("强制 OCR"), 10, ocr);
    bind_check_box(chk_force_ocr, force_ocr);
    grid->addWidget(ui::padded(chk_force_ocr, 16, 0, 0, 0), 0, 4, Qt::AlignLeft);
    grid->setColumnStretch(5, 1);
    tab->addWidget(ui::padded(ocr, 16, 0, 16, 10), 0);

    const ui::ProgressRow progress = ui::add_progress_row(tab, QStringLiteral("转换进度"));
    progress_bar = progress.bar;
    status_label = progress.status;
    bind_progress_bar(progress_bar, progress_var);
    bind_label(status_label, status_var);

    const ui::StartStop start_stop = ui::add_start_stop_row(tab, QStringLiteral("开始转换"));
    btn_start = start_stop.start;
    btn_stop = start_stop.stop;
    QObject::connect(btn_start, &QPushButton::clicked, master, [this] { start_conversion(); });
    QObject::connect(btn_stop, &QPushButton::clicked, master, [this] { stop(); });

    log = ui::add_log_row(tab);
}

void UnifiedDocConverterApp::build_tab_image() {
    QVBoxLayout* tab = tab_layout(tab_image);

    const ui::ListButtons buttons = ui::add_list_buttons_row(tab, QStringLiteral("添加图片"));
    img_btn_add_file = buttons.add_file;
    img_btn_add_dir = buttons.add_dir;
    img_btn_remove = buttons.remove;
    img_btn_clear = buttons.clear;
    QObject::connect(img_btn_add_file, &QPushButton::clicked, master, [this] { add_images(); });
    QObject::connect(img_btn_add_dir, &QPushButton::clicked, master, [this] { add_image_dir(); });
    QObject::connect(img_btn_remove, &QPushButton::clicked, master,
                     [this] { remove_selected_images(); });
    QObject::connect(img_btn_clear, &QPushButton::clicked, master, [this] { clear_image_list(); });

    img_listbox = ui::add_list_row(tab);
    bind_delete_key(img_listbox, [this] { remove_selected_images(); });
    init_dnd(img_listbox, QStringLiteral("img"));

    const ui::OutputRow out = ui::add_output_row(tab);
    img_out_entry = out.entry;
    img_btn_pick_out = out.pick;
    bind_line_edit(img_out_entry, image_output_folder);
    QObject::connect(img_btn_pick_out, &QPushButton::clicked, master,
                     [this] { pick_image_output_dir(); });
    init_dnd(img_out_entry, QStringLiteral("out_img"));

    QWidget* options = ui::add_options_row(tab);
    auto* opt = static_cast<QHBoxLayout*>(options->layout());
    opt->addWidget(ui::make_label(QStringLiteral("OCR 语言："), 11, options));
    img_lang_menu = make_menu({QStringLiteral("中文（简体+英文）"), QStringLiteral("中文（简体）"),
                               QStringLiteral("英文")},
                              18, options);
    opt->addWidget(ui::padded(img_lang_menu, 6, 0, 18, 0));
    bind_combo_box(img_lang_menu, image_lang);
    img_chk_open_folder = make_check(QStringLiteral("完成后打开输出目录"), 11, options);
    opt->addWidget(img_chk_open_folder);
    bind_check_box(img_chk_open_folder, image_open_folder_after);
    opt->addStretch(1);

    const ui::ProgressRow progress = ui::add_progress_row(tab, QStringLiteral("提取进度"));
    img_progress_bar = progress.bar;
    img_status_label = progress.status;
    bind_progress_bar(img_progress_bar, img_progress_var);
    bind_label(img_status_label, img_status_var);

    const ui::StartStop start_stop = ui::add_start_stop_row(tab, QStringLiteral("开始提取"));
    img_btn_start = start_stop.start;
    img_btn_stop = start_stop.stop;
    QObject::connect(img_btn_start, &QPushButton::clicked, master, [this] { start_image_ocr(); });
    QObject::connect(img_btn_stop, &QPushButton::clicked, master, [this] { stop(); });

    img_log = ui::add_log_row(tab);
}

void UnifiedDocConverterApp::refresh_listbox() {
    fill_list(listbox, task_items);
}

void UnifiedDocConverterApp::refresh_img_listbox() {
    fill_list(img_listbox, image_items);
}

}  // namespace lx
