#include "app/document_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "app/engine_menu.h"
#include "app/output_folder_row.h"
#include "app/task_list_panel.h"
#include "app/ui_style.h"
#include "ocr/ocr_defaults.h"

namespace lx {

DocumentTab::DocumentTab(const DesktopDialogs& dialogs, QWidget* parent)
    : BatchTab(BatchKind::Documents, dialogs, parent) {
    lay_out(make_options(), make_ocr_settings());
    // Every choice in the menu refreshes the default folder, also the format already shown.
    connect(format_menu_, &QComboBox::activated, this, &DocumentTab::refresh_default_output);
    connect(format_menu_, &QComboBox::currentIndexChanged, this,
            [this] { keep_layout_->setVisible(target() == Target::Pdf); });
    keep_layout_->setVisible(false);
    set_layout_available(false);
}

// Row 0: 目标格式, 保留原版式 (its place kept while hidden, so the other options never move),
// Word 提取图片; below them the common ticks.
QWidget* DocumentTab::make_options() {
    QWidget* frame = make_options_frame(1);
    QGridLayout* grid = options_grid();
    format_menu_ = ui::make_menu(
        {QStringLiteral("txt"), QStringLiteral("docx"), QStringLiteral("pdf")}, 6, frame);
    grid->addWidget(labelled(QStringLiteral("目标格式："), format_menu_), 0, 0, Qt::AlignLeft);
    keep_layout_ = ui::make_check(QStringLiteral("保留原版式"), 11, frame);
    QSizePolicy keep = keep_layout_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    keep_layout_->setSizePolicy(keep);
    grid->addWidget(keep_layout_, 0, 1, Qt::AlignLeft);
    extract_images_ = ui::make_check(QStringLiteral("Word 提取图片"), 11, frame);
    grid->addWidget(extract_images_, 0, 2, Qt::AlignLeft);
    return frame;
}

QWidget* DocumentTab::make_ocr_settings() {
    QGroupBox* ocr = ui::make_group(QStringLiteral("PDF OCR 设置（自动：抽取失败才 OCR）"), 10);
    auto* grid = new QGridLayout(ocr);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->addWidget(ui::padded(ui::make_label(QStringLiteral("语言："), 10, ocr), 6, 6, 6, 6), 0, 0,
                    Qt::AlignLeft);
    language_ = new QLineEdit(kind_info(BatchKind::Documents).default_language, ocr);
    language_->setFont(ui::font(10));
    language_->setFixedWidth(ui::char_width(language_->font(), 12) + 8);
    language_->setAcceptDrops(false);  // only the lists and output entries take drops
    grid->addWidget(language_, 0, 1, Qt::AlignLeft);
    // The recogniser beside the language: 识别引擎 自动 / PaddleOCR / Tesseract.
    auto* engine_cell = new QWidget(ocr);
    auto* eh = new QHBoxLayout(engine_cell);
    eh->setContentsMargins(16, 0, 0, 0);
    eh->setSpacing(6);
    eh->addWidget(ui::make_label(QStringLiteral("识别引擎："), 10, engine_cell));
    engine_menu_ = make_engine_menu(10, engine_cell);
    eh->addWidget(engine_menu_);
    grid->addWidget(engine_cell, 0, kOcrFreeColumn, Qt::AlignLeft);
    grid->addWidget(ui::padded(ui::make_label(QStringLiteral("DPI："), 10, ocr), 16, 0, 6, 0), 0,
                    kOcrFreeColumn + 1, Qt::AlignLeft);
    dpi_ = new QLineEdit(QString::number(kDefaultDpi), ocr);
    dpi_->setFont(ui::font(10));
    dpi_->setFixedWidth(ui::char_width(dpi_->font(), 6) + 8);
    dpi_->setAcceptDrops(false);
    grid->addWidget(dpi_, 0, kOcrFreeColumn + 2, Qt::AlignLeft);
    force_ocr_ = ui::make_check(QStringLiteral("强制 OCR"), 10, ocr);
    grid->addWidget(ui::padded(force_ocr_, 16, 0, 0, 0), 0, kOcrFreeColumn + 3, Qt::AlignLeft);
    grid->setColumnStretch(kOcrFreeColumn + 4, 1);
    ocr_grid_ = grid;
    return ocr;
}

void DocumentTab::set_layout_available(bool available) {
    keep_layout_->setEnabled(available);
    keep_layout_->setChecked(available);
    keep_layout_->setToolTip(available
                                 ? QStringLiteral("Word 文档（DOCX、DOC）经 LibreOffice 导出 PDF，"
                                                  "保留表格、图片、标题和页面设置")
                                 : QStringLiteral("未找到 LibreOffice，无法保留原版式："
                                                  "Word 文档将按文本渲染为 PDF"));
}

Target DocumentTab::target() const {
    return target_from_name(format_menu_->currentText()).value_or(Target::Txt);
}

BatchRequest DocumentTab::request() const {
    BatchRequest r = base_request();
    r.lang = language_->text();
    r.ocr_engine = engine_of(engine_menu_);
    r.dpi_text = dpi_->text();
    r.force_ocr = force_ocr_->isChecked();
    r.extract_images = extract_images_->isChecked();
    r.keep_layout = keep_layout_->isEnabled() && keep_layout_->isChecked();
    return r;
}

}  // namespace lx
