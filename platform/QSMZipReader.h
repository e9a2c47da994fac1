#pragma once

#include "QSMZipArchive.h"

// What the ZIP module offers: archives opened from a file or from bytes in memory. Errors are the
// library's own words.
class QSMZipReader
{
public:
    virtual ~QSMZipReader() = default;

    virtual std::unique_ptr<QSMZipArchive> openFile(const QString &path, QString *error) const = 0;
    virtual std::unique_ptr<QSMZipArchive> openData(const QByteArray &bytes, QString *error) const = 0;
};

// The module's one entry point, a C function of this name: the module's reader, alive while the
// module is loaded (it is never unloaded: archives and entries run its code until they go).
constexpr auto kQSMZipReaderEntry = "qsmZipReader";
using QSMZipReaderEntry = const QSMZipReader *();
