// pdf_write_bench {cid|qt|auto} INPUT.txt OUTPUT.pdf
// Writes the UTF-8 text as a PDF with one writer and prints the seconds it took.
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "common/errors.h"
#include "formats/pdf/pdf_writer.h"
#include "formats/pdf/pdf_writer_cid.h"
#include "formats/pdf/pdf_writer_qt.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: pdf_write_bench {cid|qt|auto} INPUT.txt OUTPUT.pdf\n");
        return 2;
    }
    QFile in(args[2]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[2]));
        return 1;
    }
    const QString text = QString::fromUtf8(in.readAll());
    try {
        QElapsedTimer timer;
        timer.start();
        if (args[1] == QLatin1String("cid")) {
            lx::write_pdf_cid(args[3], text);
        } else if (args[1] == QLatin1String("qt")) {
            lx::write_pdf_qt(args[3], text);
        } else {
            lx::write_pdf_from_text(args[3], text);
        }
        std::printf("%.3f\n", static_cast<double>(timer.nsecsElapsed()) / 1e9);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(lx::error_text(e)));
        return 1;
    }
    return 0;
}
