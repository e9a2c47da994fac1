/*
 * Makes a new ActionViewController for each request and sets its context before handing ownership
 * to the caller.
 */
#include "QSMActionExtension.h"

#include "ActionViewController.h"

std::unique_ptr<QSMExtensionViewController>
QSMActionExtension::principalViewController(QSMExtensionContext *context)
{
    auto controller = std::make_unique<ActionViewController>();
    controller->setExtensionContext(context);
    return controller;
}
