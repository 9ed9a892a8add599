#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

// The LibreOffice profile a session runs on. A fresh profile costs LibreOffice 2–3 s at its
// first start (it copies its defaults and builds caches), a kept one 0.2 s, so the profile is
// kept between batches: "profile-N" in "lanxu-docconv/libreoffice" of the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache; on Windows the local application data). Never the user's own
// LibreOffice profile. Each kept profile has a lock file beside it held while a session uses it:
// a second program running at the same time takes the next free one (a fresh one the first
// time), so two LibreOffice instances never share a profile. When none can be had (no cache
// folder, all taken) the profile is a fresh one in the session's scratch folder.
namespace lx {

class OfficeProfile {
public:
    // A kept profile from the cache folder, or a fresh one in `scratch_dir`.
    static OfficeProfile claim(const QString& scratch_dir);

    OfficeProfile(OfficeProfile&&) = default;
    OfficeProfile& operator=(OfficeProfile&&) = default;

    const QString& path() const { return path_; }
    bool kept() const { return lock_ != nullptr; }
    // The -env:UserInstallation value LibreOffice gets (a file URL, fully encoded).
    QString url() const;
    // Writes into the profile the settings a session's LibreOffice runs with: no links of a
    // document are followed (pictures, style sheets that point elsewhere), no macros run.
    // Kept settings LibreOffice wrote are preserved.
    void prepare() const;
    // Empties the profile (LibreOffice could not start with it).
    void reset() const;
    // Removes the socket a LibreOffice on this profile leaves in /tmp when it is killed
    // ("OSL_PIPE_{uid}_SingleOfficeIPC_{MD5 of the profile URL in UTF-16LE}"). Only once that
    // LibreOffice has ended.
    void remove_dead_socket() const;

    // The folder the kept profiles and their locks are in; empty where there is none.
    static QString kept_root();

private:
    OfficeProfile(QString path, std::unique_ptr<QLockFile> lock)
        : path_(std::move(path)), lock_(std::move(lock)) {}
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace lx
