#pragma once

#include "QSMExtensionViewController.h"

#include <QtPlugin>
#include <memory>

// An action extension as a Qt plug-in: it makes the principal view controller for each request.
class QSMActionExtensionInterface
{
public:
    virtual ~QSMActionExtensionInterface() = default;

    // The controller for a request, owned by the caller, with the context already set. The
    // context must outlive the controller.
    virtual std::unique_ptr<QSMExtensionViewController>
    principalViewController(QSMExtensionContext *context) = 0;
};

#define QSMActionExtensionInterface_iid "Inkhollow.Quillsum.ActionExtensionInterface/1.0"
Q_DECLARE_INTERFACE(QSMActionExtensionInterface, QSMActionExtensionInterface_iid)
