/*
 * Picks a profile folder for LibreOffice, writes the needed settings into it and clears up after
 * it. claim() decides the folder once, and the other methods work from that path, so the lock
 * taken there guards whatever they write or delete. prepare() has to come before LibreOffice
 * starts, and again after reset(), which deletes the settings too. Failures to write or delete are
 * not reported to the caller.
 */
#include "formats/office/office_session_profile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lx {

namespace {

// Kept profiles: one per program running at the same time, up to this many.
constexpr int kKeptProfiles = 8;

struct Setting {
    const char* name;
    const char* value;
};
// Under /org.openoffice.Office.Common/Security/Scripting: links whose referrer is not a
// trusted place (every document of ours) are not loaded, and no macro runs.
constexpr Setting kSettings[] = {
    {"BlockUntrustedRefererLinks", "true"},
    {"DisableMacrosExecution", "true"},
    {"MacroSecurityLevel", "3"},
};

// Name and value go in unescaped, so entries of the table must hold no XML special characters.
QByteArray setting_item(const Setting& s) {
    return QByteArray(
               "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
               "<prop oor:name=\"") +
           s.name + "\" oor:op=\"fuse\"><value>" + s.value + "</value></prop></item>\n";
}

}  // namespace

QString OfficeProfile::kept_root() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) return {};
    return QDir(cache).filePath(QStringLiteral("lanxu-docconv/libreoffice"));
}

OfficeProfile OfficeProfile::claim(const QString& scratch_dir) {
    const QString root = kept_root();
    if (!root.isEmpty() && QDir().mkpath(root)) {
        for (int i = 0; i < kKeptProfiles; ++i) {
            const QString name = QStringLiteral("profile-%1").arg(i);
            auto lock = std::make_unique<QLockFile>(QDir(root).filePath(name + ".lock"));
            // Held for a whole batch: only a holder that is gone makes a lock stale.
            lock->setStaleLockTime(0);
            // tryLock(0) does not wait: with profile-0 held elsewhere, the loop goes straight on
            // to profile-1. The lock moves into the returned object and is released when that is
            // destroyed.
            if (lock->tryLock(0)) return OfficeProfile(QDir(root).filePath(name), std::move(lock));
        }
    }
    return OfficeProfile(QDir(scratch_dir).filePath(QStringLiteral("profile")), nullptr);
}

QString OfficeProfile::url() const {
    return QUrl::fromLocalFile(path_).toString(QUrl::FullyEncoded);
}

void OfficeProfile::prepare() const {
    const QString user = QDir(path_).filePath(QStringLiteral("user"));
    QDir().mkpath(user);
    const QString path = QDir(user).filePath(QStringLiteral("registrymodifications.xcu"));
    QByteArray xcu;
    if (QFile file(path); file.open(QIODevice::ReadOnly)) xcu = file.readAll();
    const QByteArray end = "</oor:items>";
    // A missing, empty or cut-off file has no closing tag and is replaced by an empty skeleton, so
    // the insertion below always finds its place.
    if (!xcu.contains(end)) {
        xcu =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
            "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n" +
            end + "\n";
    }
    QByteArray missing;
    for (const Setting& s : kSettings) {
        if (!xcu.contains(QByteArray("oor:name=\"") + s.name + "\"")) missing += setting_item(s);
    }
    if (missing.isEmpty()) return;
    xcu.insert(xcu.lastIndexOf(end), missing);
    QSaveFile file(path);
    // QSaveFile replaces the old file only on commit, so a short write leaves the earlier settings
    // intact.
    if (file.open(QIODevice::WriteOnly) && file.write(xcu) == xcu.size()) file.commit();
}

// The lock file lies beside this folder, not in it, so the claim outlasts the deletion.
void OfficeProfile::reset() const {
    QDir(path_).removeRecursively();
}

void OfficeProfile::remove_dead_socket() const {
#ifdef Q_OS_UNIX
    const QString plain = QUrl::fromLocalFile(path_).toString();
    // The two forms differ when the path holds, say, non-ASCII letters, which one percent-encodes;
    // each gives another hash and so another socket name.
    for (const QString& url : {url(), plain}) {
        const QByteArray utf16le(reinterpret_cast<const char*>(url.utf16()), url.size() * 2);
        const QByteArray md5 = QCryptographicHash::hash(utf16le, QCryptographicHash::Md5);
        // LibreOffice writes each byte in hex without a leading zero.
        QByteArray hash;
        // Byte 0x0a adds "a", not "0a", so the hash can be shorter than 32 characters. Without the
        // cast, bytes from 0x80 up would be negative where char is signed.
        for (const char byte : md5) hash += QByteArray::number(uchar(byte), 16);
        const QByteArray name =
            "OSL_PIPE_" + QByteArray::number(qulonglong(getuid())) + "_SingleOfficeIPC_" + hash;
        for (const char* dir : {"/tmp/", "/var/tmp/"}) {
            const QByteArray socket = dir + name;
            struct stat st {};
            // lstat does not follow symbolic links, so only a real socket owned by this user is
            // unlinked.
            if (::lstat(socket.constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
                st.st_uid == getuid()) {
                ::unlink(socket.constData());
            }
        }
    }
#endif
}

}  // namespace lx
