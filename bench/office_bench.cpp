// Converts files through one OfficeSession, as a batch does, and prints each file's wall time
// in milliseconds ("ms name" or "ms name FAILED: reason") and then "total ms", so the scripts
// beside it can compare the session with LibreOffice run directly.
//
//   office_bench docx|pdf OUT_DIR FILE...
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "common/errors.h"
#include "formats/office/office_session.h"
#include "ocr/tool_discovery.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const std::optional<QString> soffice = lx::detect_soffice_cmd();
    if (args.size() < 4 || (args[1] != "docx" && args[1] != "pdf") || !soffice) {
        std::fprintf(stderr, "usage: office_bench docx|pdf OUT_DIR FILE... (needs LibreOffice)\n");
        return 2;
    }
    const lx::OfficeTarget target =
        args[1] == "docx" ? lx::OfficeTarget::Docx : lx::OfficeTarget::Pdf;
    QDir().mkpath(args[2]);
    QElapsedTimer total;
    total.start();
    // The total includes LibreOffice's end with the session, as a batch's time does.
    {
        lx::OfficeSession session(*soffice);
        for (qsizetype i = 3; i < args.size(); ++i) session.expect(args[i], target);
        for (qsizetype i = 3; i < args.size(); ++i) {
            const QString name = QFileInfo(args[i]).fileName();
            QElapsedTimer timer;
            timer.start();
            try {
                const QString made = session.convert(args[i], target);
                QFile::rename(made, QDir(args[2]).filePath(QFileInfo(args[i]).completeBaseName() +
                                                           '.' + args[1]));
                std::printf("%lld %s\n", static_cast<long long>(timer.elapsed()), qPrintable(name));
            } catch (const std::exception& e) {
                std::printf("%lld %s FAILED: %s\n", static_cast<long long>(timer.elapsed()),
                            qPrintable(name), e.what());
            }
            std::fflush(stdout);
        }
    }
    std::printf("total %lld\n", static_cast<long long>(total.elapsed()));
    return 0;
}
