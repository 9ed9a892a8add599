#include "app/qt_translation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <memory>

// Qt's own texts (message-box buttons, file dialogs) come in Chinese like the rest.
TEST(QtTranslation, MessageBoxButtonsReadChinese) {
    std::unique_ptr<QTranslator> translator(
        lx::install_qt_translation(*QCoreApplication::instance()));
    ASSERT_NE(translator, nullptr) << "qtbase_zh_CN not found (Debian: qt6-translations-l10n)";

    QMessageBox box(QMessageBox::Question, QStringLiteral("标题"), QStringLiteral("正文"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')).left(1),
              QStringLiteral("是"));

    // Removed again, so the other tests of this program see Qt's untranslated texts.
    QCoreApplication::removeTranslator(translator.get());
}
