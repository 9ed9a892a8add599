#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

#include "common/tool_paths.h"

namespace lx::test {

// Debian's Tesseract, its language data and Poppler in /usr/bin.
ToolPaths real_tools();
// Tool locations as given, nothing else found.
ToolPaths tools_of(std::optional<QString> tesseract, std::optional<QString> tessdata = {},
                   std::optional<QString> poppler = {});

// A stand-in for the Tesseract program: a shell script that records each call (its
// arguments, OMP_THREAD_LIMIT, the folder and a copy of the input image), then runs `body`
// with "$1" the input image and "$2" the output base. "--list-langs" is answered with
// `languages`, and is not counted as a call.
class FakeTesseract {
public:
    explicit FakeTesseract(const QString& body, const QStringList& languages = {"eng"});
    QString path() const;
    int calls() const;
    QStringList args() const;          // of the last call
    QString omp_thread_limit() const;  // "<unset>" when the child did not have it
    QString scratch_folder() const;    // the folder of the input image of the last call
    QString seen_image() const;        // copy of the last call's input image

private:
    QTemporaryDir dir_;
};

// Points the system temporary folder at a private folder while it lives, so that a test can
// see every scratch folder ("lx…") the code under test leaves behind.
class PrivateTemp {
public:
    PrivateTemp();
    ~PrivateTemp();
    PrivateTemp(const PrivateTemp&) = delete;
    PrivateTemp& operator=(const PrivateTemp&) = delete;
    std::string leftovers() const;  // names joined with ", "

private:
    QTemporaryDir dir_;
    QByteArray old_;
    bool had_old_ = false;
};

}  // namespace lx::test
