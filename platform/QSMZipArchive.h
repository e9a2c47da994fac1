#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// An entry of an open ZIP archive, read in steps as it is decompressed. It keeps its archive open
// while it lives.
class QSMZipEntry
{
public:
    virtual ~QSMZipEntry() = default;

    // Up to `maximumSize` bytes into `data`: how many, 0 at the entry's end, -1 when the entry is
    // damaged (errorString() then says why).
    virtual qint64 read(char *data, qint64 maximumSize) = 0;
    virtual QString errorString() const = 0;
};

// A ZIP archive opened read-only. The library that reads ZIP archives is a module of its own,
// loaded the first time an archive is opened, so that programs that read no package never load
// it (nor the compression and cryptography libraries it needs).
class QSMZipArchive
{
public:
    virtual ~QSMZipArchive() = default;

    // Nothing with the error set when the file is not an archive or the module cannot be loaded.
    static std::unique_ptr<QSMZipArchive> openFile(const QString &path, QString *error);
    // The bytes are shared with the archive, which keeps them while it or one of its entries lives.
    static std::unique_ptr<QSMZipArchive> openData(const QByteArray &bytes, QString *error);
    // Whether archives can be read: false with the reason when the module cannot be loaded. Loads
    // the module. Any thread.
    static bool isAvailable(QString *reason = nullptr);

    virtual qint64 entryCount() const = 0;
    // The index of the entry of this name (UTF-8 in the archive), -1 when there is none.
    virtual qint64 indexOf(const QString &name, Qt::CaseSensitivity sensitivity) const = 0;
    // The entry's size unpacked as the archive's directory declares it: nothing when the directory
    // gives none; `ok` false when the entry's record cannot be read.
    virtual std::optional<quint64> declaredSize(qint64 index, bool *ok) const = 0;
    // Nothing with the error set when the entry cannot be opened (damaged, encrypted, an unknown
    // compression method).
    virtual std::unique_ptr<QSMZipEntry> openEntry(qint64 index, QString *error) const = 0;
};
