// Reads a DOCX with read_docx_text a number of times and prints the best wall time in
// milliseconds, so the script beside it can compare it with other readers.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "common/errors.h"
#include "formats/docx/docx.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: docx_read_bench FILE.docx [RUNS]\n");
        return 2;
    }
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
    qint64 best = -1;
    qsizetype chars = 0;
    try {
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            chars = lx::read_docx_text(args[1]).size();
            const qint64 ms = timer.elapsed();
            if (best < 0 || ms < best) best = ms;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%lld %lld\n", static_cast<long long>(best), static_cast<long long>(chars));
    return 0;
}
