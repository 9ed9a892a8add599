#include "engine/batch_kind.h"

#include "common/text.h"
#include "ocr/ocr_language.h"
#include "tasks/file_expansion.h"

namespace lx {

QString target_name(Target target) {
    switch (target) {
        case Target::Docx:
            return QStringLiteral("docx");
        case Target::Pdf:
            return QStringLiteral("pdf");
        case Target::Txt:
            break;
    }
    return QStringLiteral("txt");
}

std::optional<Target> target_from_name(const QString& name) {
    const QString n = trim_ws(name).toLower();
    for (Target t : {Target::Txt, Target::Docx, Target::Pdf}) {
        if (n == target_name(t)) return t;
    }
    return std::nullopt;
}

const BatchKindInfo& kind_info(BatchKind kind) {
    static const BatchKindInfo documents{
        document_extensions(),
        QStringLiteral("中文"),
        QStringLiteral("选择文件"),
        {QStringLiteral("支持类型 (*.pdf *.doc *.docx *.txt)"), QStringLiteral("PDF (*.pdf)"),
         QStringLiteral("Word (*.doc *.docx)"), QStringLiteral("Text (*.txt)"),
         QStringLiteral("所有文件 (*.*)")},
        QStringLiteral("添加文件"),
        QStringLiteral("已添加 %1 个文件。"),
        QStringLiteral("请先添加文件或文件夹"),
        QStringLiteral("开始转换"),
        QStringLiteral("转换进度"),
        QStringLiteral("正在转换…"),
    };
    static const BatchKindInfo images{
        image_extensions(),
        ocr_languages().front().name,  // 中文（简体+英文）
        QStringLiteral("选择图片"),
        {QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.tif *.tiff *.webp)"),
         QStringLiteral("所有文件 (*.*)")},
        QStringLiteral("添加图片"),
        QStringLiteral("已添加 %1 张图片。"),
        QStringLiteral("请先添加图片或文件夹"),
        QStringLiteral("开始提取"),
        QStringLiteral("提取进度"),
        QStringLiteral("正在提取…"),
    };
    return kind == BatchKind::Documents ? documents : images;
}

QString default_output_folder_name(BatchKind kind, Target target) {
    const OutputFolderNames& names = output_folder_names();
    if (kind == BatchKind::Images) {
        return target == Target::Pdf ? names.images_pdf : names.images_txt;
    }
    switch (target) {
        case Target::Docx:
            return names.documents_docx;
        case Target::Pdf:
            return names.documents_pdf;
        case Target::Txt:
            break;
    }
    return names.documents_txt;
}

}  // namespace lx
