#pragma once

#include "QSMPDFPageReader.h"

#include <QObject>

// The PDF module: page texts through poppler.
class QSMPopplerPageReader : public QObject, public QSMPDFPageReader
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QSMPDFPageReader_iid)
    Q_INTERFACES(QSMPDFPageReader)
public:
    std::optional<QStringList> pageTexts(const QString &path) const override;
};
