#include "ocr/pdf_header_check.h"

#include <QFile>
#include <QFileInfo>

#include "common/errors.h"

namespace lx {

void require_pdf_header(const QString& pdf_path) {
    QFile file(pdf_path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("无法打开 PDF 文件 %1：%2").arg(pdf_path, file.errorString()));
    }
    if (!file.read(1024).contains("%PDF-")) {
        throw Error(QStringLiteral("不是有效的 PDF 文件（缺少 %PDF- 文件头）：%1")
                        .arg(QFileInfo(pdf_path).fileName()));
    }
}

QString encrypted_pdf_message(const QString& pdf_path) {
    return QStringLiteral("PDF 文件已加密，需要密码才能打开：%1")
        .arg(QFileInfo(pdf_path).fileName());
}

}  // namespace lx
