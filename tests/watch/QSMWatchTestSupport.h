#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <unistd.h>

// How other programs save a file, each done the way editors do it, with plain system calls.
namespace QSMWatchTestSupport {

enum class SaveStrategy
{
    InPlace,       // truncate and write, in several writes
    TemporaryFile, // write a temporary file beside it and rename it over the file
    Backup,        // rename the file to a backup name, then write a new one
    Recreate,      // delete the file, then write a new one
};

inline const char *strategyName(SaveStrategy strategy)
{
    switch (strategy) {
    case SaveStrategy::InPlace:
        return "in place";
    case SaveStrategy::TemporaryFile:
        return "temporary file";
    case SaveStrategy::Backup:
        return "backup";
    case SaveStrategy::Recreate:
        return "delete and re-create";
    }
    return "";
}

inline bool writeFile(const QString &path, const QByteArray &contents, int pieces = 1)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    const qsizetype step = (contents.size() + pieces - 1) / qMax(1, pieces);
    for (qsizetype offset = 0; offset < contents.size(); offset += qMax<qsizetype>(1, step)) {
        std::fwrite(contents.constData() + offset, 1, size_t(qMin(step, contents.size() - offset)), file);
        std::fflush(file);
    }
    return std::fclose(file) == 0;
}

inline bool save(SaveStrategy strategy, const QString &path, const QByteArray &contents)
{
    const QByteArray native = QFile::encodeName(path);
    switch (strategy) {
    case SaveStrategy::InPlace:
        return writeFile(path, contents, 3);
    case SaveStrategy::TemporaryFile: {
        const QString temporary = path + QStringLiteral(".tmp-save");
        return writeFile(temporary, contents) &&
               std::rename(QFile::encodeName(temporary).constData(), native.constData()) == 0;
    }
    case SaveStrategy::Backup:
        return std::rename(native.constData(), QFile::encodeName(path + QLatin1Char('~')).constData()) == 0 &&
               writeFile(path, contents);
    case SaveStrategy::Recreate:
        return ::unlink(native.constData()) == 0 && writeFile(path, contents);
    }
    return false;
}

// The inotify watches the process holds, over all its inotify instances.
inline int inotifyWatchCount()
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fdinfo"));
    const QStringList entries = fds.entryList(QDir::Files);
    for (const QString &entry : entries) {
        QFile info(fds.filePath(entry));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = info.readAll().split('\n');
        for (const QByteArray &line : lines)
            count += line.startsWith("inotify wd:") ? 1 : 0;
    }
    return count;
}

} // namespace QSMWatchTestSupport
