#include "QSMAppResources.h"

#include <QtGlobal>

static void initializeAppResources()
{
    Q_INIT_RESOURCE(resources);
}

void QSMAppResources::initialize()
{
    initializeAppResources();
}
