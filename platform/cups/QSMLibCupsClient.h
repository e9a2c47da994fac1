#pragma once

#include "QSMCupsClient.h"

// The CUPS module: papers and subscriptions through libcups.
class QSMLibCupsClient : public QSMCupsClient
{
public:
    QSMPrinterPapers printerPapers() const override;
    int subscribe(int leaseSeconds) const override;
    bool renew(int id, int leaseSeconds) const override;
    void cancel(int id) const override;
};
