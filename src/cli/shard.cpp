#include "cli/shard.h"

#include <QCryptographicHash>
#include <QDir>

#include "common/file_names.h"

namespace lx::cli {

QString shard_key(const QString& item, const QHash<QString, QString>& subfolders,
                  bool keep_folders) {
    const QString base = base_name_of(file_name_of(item));
    const QString sub =
        keep_folders ? QDir::fromNativeSeparators(subfolders.value(item)) : QString();
    return sub.isEmpty() ? base : sub + QLatin1Char('/') + base;
}

int shard_of_key(const QString& key, int count) {
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1);
    quint64 value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | static_cast<quint8>(digest[i]);
    return static_cast<int>(value % static_cast<quint64>(count));
}

QStringList select_shard(const QStringList& items, const QHash<QString, QString>& subfolders,
                         bool keep_folders, Shard shard) {
    QStringList picked;
    for (const QString& item : items) {
        if (shard_of_key(shard_key(item, subfolders, keep_folders), shard.count) == shard.index) {
            picked << item;
        }
    }
    return picked;
}

}  // namespace lx::cli
