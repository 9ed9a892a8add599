#include "ocr/tool_discovery.h"

#include "ocr/ocr_engine.h"
#include "ocr/tool_discovery_detail.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#ifdef Q_OS_WIN
#include <QSettings>
#include <QVersionNumber>
#endif

#include "common/temp_folder.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace lx {

namespace {

QString& program_dir() {
    static QString dir;
    return dir;
}

QString join(std::initializer_list<QString> parts) {
    QString out;
    for (const QString& p : parts) {
        if (!out.isEmpty() && !out.endsWith(QDir::separator()) && !out.endsWith(QLatin1Char('/')))
            out += QDir::separator();
        out += p;
    }
    return out;
}

QString env_value(const char* name) {
    return qEnvironmentVariable(name);
}

bool has_traineddata(const QString& dir) {
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : entries) {
        if (name.toLower().endsWith(QStringLiteral(".traineddata"))) return true;
    }
    return false;
}

// The standard language-data folders of Tesseract packages outside Windows.
QStringList system_tessdata_dirs() {
#ifdef Q_OS_WIN
    return {};
#else
    return {QStringLiteral("/usr/share/tesseract-ocr/5/tessdata"),
            QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata"),
            QStringLiteral("/usr/share/tessdata"), QStringLiteral("/usr/local/share/tessdata"),
            QStringLiteral("/opt/homebrew/share/tessdata")};
#endif
}

// The copy folder sits in a temporary folder that other users may share: only a real folder
// of our own may be reused or emptied, never another user's folder or a link placed there.
bool copy_dir_is_ours(const QString& t) {
    const QFileInfo info(t);
    if (!info.exists() && !info.isSymLink()) return true;
    if (info.isSymLink() || !info.isDir()) return false;
#ifdef Q_OS_WIN
    return true;
#else
    return info.ownerId() == ::getuid();
#endif
}

void empty_folder(const QString& t) {
    QDir dir(t);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries) {
        if (e.isDir() && !e.isSymLink()) {
            QDir(e.filePath()).removeRecursively();
        } else {
            QFile::remove(e.filePath());
        }
    }
}

bool copy_tree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    QDir src(from);
    if (!src.exists()) return false;
    const QFileInfoList entries =
        src.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries) {
        const QString target = QDir(to).filePath(e.fileName());
        if (e.isDir()) {
            if (!copy_tree(e.filePath(), target)) return false;
        } else {
            if (QFileInfo::exists(target) && !QFile::remove(target)) return false;
            if (!QFile::copy(e.filePath(), target)) return false;
        }
    }
    return true;
}

// Where Tesseract's Windows installer puts it when Program Files is not on drive C or has
// another name: the Program Files folders the system names, and the folder the installer
// records in the registry. Empty outside Windows.
QStringList windows_tesseract_install_dirs() {
    QStringList dirs;
#ifdef Q_OS_WIN
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        const QString base = env_value(variable);
        if (!base.isEmpty()) dirs << join({base, QStringLiteral("Tesseract-OCR")});
    }
    for (const QSettings::Format view :
         {QSettings::Registry64Format, QSettings::Registry32Format}) {
        const QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tesseract-OCR"), view);
        const QString dir = key.value(QStringLiteral("InstallDir")).toString();
        if (!dir.isEmpty()) dirs << dir;
    }
    dirs.removeDuplicates();
#endif
    return dirs;
}

// Poppler's Windows packages unpack into a folder named after their version; the newest such
// folder in Program Files. Absent outside Windows.
std::optional<QString> newest_program_files_poppler() {
#ifdef Q_OS_WIN
    const QString base = env_value("ProgramFiles");
    if (base.isEmpty()) return std::nullopt;
    QStringList versions = QDir(base).entryList({QStringLiteral("poppler-*")}, QDir::Dirs);
    // Highest version first: "poppler-25.12.0" after "poppler-25.7.0" in number order.
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) {
        return QVersionNumber::fromString(a.mid(8)) > QVersionNumber::fromString(b.mid(8));
    });
    for (const QString& v : versions) {
        const QString c = join(
            {QDir::toNativeSeparators(base), v, QStringLiteral("Library"), QStringLiteral("bin")});
        if (detail::safe_exists(c)) return c;
    }
#endif
    return std::nullopt;
}

void set_env_path(const char* name, const QString& value) {
#ifdef Q_OS_WIN
    ::_wputenv_s(QString::fromLatin1(name).toStdWString().c_str(), value.toStdWString().c_str());
#else
    qputenv(name, QFile::encodeName(value));
#endif
}

}  // namespace

void set_program_dir(const QString& dir) {
    program_dir() = dir;
}

bool detail::safe_exists(const std::optional<QString>& p) {
    return p && !p->isEmpty() && QFileInfo::exists(*p);
}

QStringList detail::candidate_base_dirs() {
    // A compiled program has no separate unpack folder or main code file: the folder of the
    // executable stands for both, then the current working folder.
    const QStringList raw = {program_dir(), QDir::currentPath()};
    QStringList out;
    for (const QString& d : raw) {
        const QString native = QDir::toNativeSeparators(d);
        if (!native.isEmpty() && !out.contains(native)) out.append(native);
    }
    return out;
}

std::optional<QString> detect_tesseract_cmd() {
    const QString from_env = env_value("TESSERACT_CMD");
    if (detail::safe_exists(from_env)) return from_env;

    for (const QString& b : detail::candidate_base_dirs()) {
        const QString tess_dir = QStringLiteral("Tesseract-OCR");
        const QStringList candidates = {
            join({b, tess_dir, QStringLiteral("tesseract.exe")}),
            join({b, tess_dir, QStringLiteral("tesseract")}),
            join({b, tess_dir, QStringLiteral("bin"), QStringLiteral("tesseract.exe")}),
            join({b, tess_dir, QStringLiteral("bin"), QStringLiteral("tesseract")}),
            join({b, QStringLiteral("tesseract.exe")}),
            join({b, QStringLiteral("tesseract")}),
        };
        for (const QString& c : candidates) {
            if (detail::safe_exists(c)) return c;
        }
    }
    for (const QString& c :
         {QStringLiteral("C:\\Program Files\\Tesseract-OCR\\tesseract.exe"),
          QStringLiteral("C:\\Program Files (x86)\\Tesseract-OCR\\tesseract.exe")}) {
        if (detail::safe_exists(c)) return c;
    }
    const QString found = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (!found.isEmpty()) return QDir::toNativeSeparators(found);
    for (const QString& dir : windows_tesseract_install_dirs()) {
        const QString c = join({dir, QStringLiteral("tesseract.exe")});
        if (detail::safe_exists(c)) return c;
    }
    return std::nullopt;
}

bool detail::is_ascii_path(const QString& p) {
    for (QChar c : p) {
        if (c.unicode() >= 128) return false;
    }
    return true;
}

std::optional<QString> detail::win_short_path(const QString& path) {
#ifdef Q_OS_WIN
    if (path.isEmpty()) return std::nullopt;
    constexpr DWORD kSize = 4096;
    std::wstring buffer(kSize, L'\0');
    const std::wstring wide = path.toStdWString();
    const DWORD n = GetShortPathNameW(wide.c_str(), buffer.data(), kSize);
    if (n == 0 || n >= kSize) return std::nullopt;
    const QString shortened = QString::fromWCharArray(buffer.c_str());
    if (shortened.isEmpty() || !detail::safe_exists(shortened)) return std::nullopt;
    return shortened;
#else
    Q_UNUSED(path);
    return std::nullopt;
#endif
}

std::optional<QString> detail::find_tessdata_dir(const std::optional<QString>& tesseract_cmd) {
    if (!tesseract_cmd || tesseract_cmd->isEmpty()) return std::nullopt;

    QStringList candidates;
    const QString prefix = env_value("TESSDATA_PREFIX");
    if (!prefix.isEmpty()) candidates.append(prefix);
    const QString exe = QDir::toNativeSeparators(*tesseract_cmd);
    const qsizetype cut = exe.lastIndexOf(QDir::separator());
    const QString exe_dir = cut >= 0 ? exe.left(cut) : QString();
    candidates.append(join({exe_dir, QStringLiteral("tessdata")}));
    const qsizetype cut2 = exe_dir.lastIndexOf(QDir::separator());
    const QString parent = cut2 >= 0 ? exe_dir.left(cut2) : QString();
    candidates.append(join({parent, QStringLiteral("tessdata")}));
    for (const QString& b : detail::candidate_base_dirs()) {
        candidates.append(join({b, QStringLiteral("Tesseract-OCR"), QStringLiteral("tessdata")}));
        candidates.append(join({b, QStringLiteral("tessdata")}));
    }
    candidates.append(system_tessdata_dirs());

    for (const QString& c : candidates) {
        if (detail::safe_exists(c) && has_traineddata(c)) return c;
    }
    return std::nullopt;
}

QString tessdata_copy_dir() {
    return join({QDir::toNativeSeparators(system_temp_folder()), QStringLiteral("lx_tessdata")});
}

std::optional<QString> detail::ensure_tessdata_ready(const std::optional<QString>& tesseract_cmd) {
    const std::optional<QString> td = detail::find_tessdata_dir(tesseract_cmd);
    if (!td) return std::nullopt;

    QString chosen;
    if (detail::is_ascii_path(*td)) {
        chosen = *td;
    } else if (const auto shortened = detail::win_short_path(*td);
               shortened && detail::is_ascii_path(*shortened)) {
        // Where 8.3 names are turned off the "short" form is the long one, which Tesseract
        // cannot read either; the copy below is the way out then.
        chosen = *shortened;
    } else {
        const QString t = tessdata_copy_dir();
        chosen = *td;
        if (copy_dir_is_ours(t) && QDir().mkpath(t)) {
            if (has_traineddata(t)) {
                chosen = t;
            } else {
                empty_folder(t);
                if (copy_tree(*td, t)) chosen = t;
            }
        }
    }
    set_env_path("TESSDATA_PREFIX", chosen);
    return chosen;
}

std::optional<QString> detect_poppler_bin() {
    QStringList candidates;
    const QString from_env = env_value("POPLER_BIN");
    if (!from_env.isEmpty()) candidates.append(from_env);
    candidates << QStringLiteral("C:\\poppler\\Library\\bin")
               << QStringLiteral("C:\\Program Files\\poppler-24.08.0\\Library\\bin")
               << QStringLiteral("/usr/bin") << QStringLiteral("/opt/homebrew/bin")
               << QStringLiteral("/usr/local/bin");
    for (const QString& c : candidates) {
        if (detail::safe_exists(c)) return c;
    }
    return newest_program_files_poppler();
}

std::optional<QString> detect_soffice_cmd() {
    const QString from_env = env_value("SOFFICE_CMD");
    if (detail::safe_exists(from_env)) return from_env;

    for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) return QDir::toNativeSeparators(found);
    }
    // The installers' own places, which they do not add to the search path.
    for (const QString& c :
         {QStringLiteral("C:\\Program Files\\LibreOffice\\program\\soffice.exe"),
          QStringLiteral("C:\\Program Files (x86)\\LibreOffice\\program\\soffice.exe"),
          QStringLiteral("/Applications/LibreOffice.app/Contents/MacOS/soffice")}) {
        if (detail::safe_exists(c)) return c;
    }
    return std::nullopt;
}

ToolPaths discover_tools() {
    ToolPaths tools;
    tools.tesseract = detect_tesseract_cmd();
    tools.tessdata = detail::ensure_tessdata_ready(tools.tesseract);
    tools.poppler_bin = detect_poppler_bin();
    tools.soffice = detect_soffice_cmd();
    tools.ppocr_models = detect_ppocr_models();
    return tools;
}

}  // namespace lx
