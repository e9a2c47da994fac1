#pragma once

#include "QSMZipReader.h"

// The ZIP module: archives through libzip.
class QSMLibZipReader : public QSMZipReader
{
public:
    std::unique_ptr<QSMZipArchive> openFile(const QString &path, QString *error) const override;
    std::unique_ptr<QSMZipArchive> openData(const QByteArray &bytes, QString *error) const override;
};
