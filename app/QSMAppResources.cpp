/*
 * Registers the quillsum_app resources through a file-level helper, since Q_INIT_RESOURCE cannot
 * be expanded inside a namespace.
 */
#include "QSMAppResources.h"

#include <QtGlobal>

static void initializeAppResources()
{
    Q_INIT_RESOURCE(quillsum_app);
}

void QSMAppResources::initialize()
{
    initializeAppResources();
}
