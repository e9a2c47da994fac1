#pragma once

#include "QSMPrintSystem.h"

// What the CUPS module offers: the default printer's papers and the scheduler's change
// subscriptions. The module carries CUPS and the libraries it needs (TLS, Kerberos, service
// discovery), so that a program loads them only to ask the printing system. Every call blocks.
class QSMCupsClient
{
public:
    virtual ~QSMCupsClient() = default;

    // The default destination's papers in the printer's order and its default paper; empty papers
    // and no default paper without a printer.
    virtual QSMPrinterPapers printerPapers() const = 0;

    // Asks the scheduler to announce printer and server changes through its D-Bus notifier for a
    // lease of this many seconds. The subscription's id; 0 when there is no scheduler or it cannot
    // send D-Bus notices.
    virtual int subscribe(int leaseSeconds) const = 0;
    // Renews a subscription's lease; false when the scheduler did not.
    virtual bool renew(int id, int leaseSeconds) const = 0;
    virtual void cancel(int id) const = 0;
};

// The module's one entry point, a C function of this name: the module's client, alive while the
// module is loaded. (Not a Qt plug-in: the meta-types of a plug-in's object keep it in memory for
// good.)
constexpr auto kQSMCupsClientEntry = "qsmCupsClient";
using QSMCupsClientEntry = const QSMCupsClient *();
