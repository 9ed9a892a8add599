#include "app/app_fixture.h"

#include <QPlainTextEdit>

namespace lx::test {

QString AppFixture::doc_log() const {
    return app->log->toPlainText();
}
QString AppFixture::img_log() const {
    return app->img_log->toPlainText();
}

}  // namespace lx::test
