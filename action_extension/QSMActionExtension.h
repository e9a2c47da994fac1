#pragma once

#include "QSMActionExtensionInterface.h"

#include <QObject>

// The plug-in's entry point: makes an ActionViewController for each request.
class QSMActionExtension : public QObject, public QSMActionExtensionInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QSMActionExtensionInterface_iid FILE "QSMActionExtension.json")
    Q_INTERFACES(QSMActionExtensionInterface)
public:
    std::unique_ptr<QSMExtensionViewController>
    principalViewController(QSMExtensionContext *context) override;
};
