/*
 * Loads the CUPS module, resolves its entry point and keeps the client it returns; kept() gives a
 * holder that lives until the process ends.
 */
#include "QSMCupsModule.h"

#include "QSMModules.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(qsmPrintSystemLog)

QSMCupsModule::QSMCupsModule() : m_library(QSMModules::pathOf(QStringLiteral("QSMCupsClient.so")))
{
    // The hint keeps the library mapped, so unload() in the destructor leaves it in memory.
    if (!kUnloads)
        m_library.setLoadHints(QLibrary::PreventUnloadHint);
    if (const auto entry = reinterpret_cast<QSMCupsClientEntry *>(m_library.resolve(kQSMCupsClientEntry)))
        m_client = entry();
    if (!m_client)
        qCCritical(qsmPrintSystemLog).noquote()
            << "CUPS support is missing, papers come from the built-in table:" << m_library.errorString();
}

QSMCupsModule::~QSMCupsModule()
{
    m_library.unload();
}

const QSMCupsModule &QSMCupsModule::kept()
{
    // Never unloaded: threads of the pool that called CUPS may end at any time.
    static const QSMCupsModule *module = new QSMCupsModule;
    return *module;
}
