/*
 * Makes the framework's service objects once and later finds them by id, hands them out by type
 * and clears their records. Services with a fixed id go into the class registry; the progress
 * service and the axis-scale factory stay outside it, since their ids contain a registry id given
 * out at run time. The pointers in services are null until AddFrameworkServices has run, so the
 * framework object must be made before they are used.
 */
#include "host/framework/FrameworkServices.h"

#include "host/framework/AxisScale.h"
#include "host/framework/CommandItemFactory.h"
#include "host/framework/CopyHostService.h"
#include "host/framework/DocumentClassService.h"
#include "host/framework/DocumentService.h"
#include "host/framework/MessageCreator.h"
#include "host/framework/ProgressService.h"
#include "host/framework/PropertyKeys.h"
#include "platform/hostsdk/Guids.h"
#include "host/framework/ViewClassService.h"
#include "host/framework/ViewService.h"

namespace {
FrameworkServiceSet services;
bool axisScalesWithheld = false;
}

// Each service is a class of its own in this folder, made here and filed under its HostServiceId for the
// library's life (the registry holds the one reference).
void AddFrameworkServices(ClassRegistry& classes)
{
    classes.AddService(HostServiceId::MessageCreator, new MessageCreator);
    classes.AddService(HostServiceId::PropertyKeyFactory, static_cast<IPropertyKeyFactory*>(new PropertyKeyFactory));
    services.viewClass = new ViewClassService;
    classes.AddService(HostServiceId::ViewClass, services.viewClass);
    services.document = new DocumentService;
    classes.AddService(HostServiceId::Document, services.document);
    services.documentClass = new DocumentClassService;
    classes.AddService(HostServiceId::DocumentClass, services.documentClass);
    services.commandItems = new CommandItemFactory;
    classes.AddService(HostServiceId::CommandItemFactory, services.commandItems);
    services.view = new ViewService;
    classes.AddService(HostServiceId::View, services.view);
    services.copy = new CopyHostService;
    classes.AddService(HostServiceId::CopyHost, services.copy);
    services.progress = new ProgressService;
    services.progress->AddRef(); // for the library's life
    services.axisScales = new AxisScaleFactory;
    services.axisScales->AddRef();
}

IUnknown* RegistryIdService(const IdRegistry& ids, HostId id)
{
    // The upper 16 bits name a GUID and the lower 16 a service in its set. If the host class set
    // had registry id 5, 0x00050010 would be the progress service and 0x00050009 the axis-scale
    // factory.
    const GUID* set = ids.GuidOf(static_cast<USHORT>(id >> 16));
    if (set == nullptr)
        return nullptr;
    if (*set == HostClassSetGUID && (id & 0xFFFFu) == 16)
        return static_cast<IProgressService*>(services.progress);
    if (*set == HostClassSetGUID && (id & 0xFFFFu) == 9 && !axisScalesWithheld)
        return static_cast<IAxisScaleFactory*>(services.axisScales);
    return nullptr;
}

const FrameworkServiceSet& FrameworkServices() { return services; }

void ClearFrameworkServiceRecords()
{
    // AddFrameworkServices sets all the pointers in one run, so the document pointer stands for
    // the rest.
    if (services.document == nullptr)
        return;
    services.document->ClearCalls();
    services.documentClass->ClearCalls();
    services.viewClass->ClearCalls();
    services.commandItems->Clear();
    services.view->ClearCalls();
    services.copy->ClearCalls();
    services.progress->ClearLog();
    services.progress->CancelAt(0);
    // This log is reached without a service object. The withhold switch is not reset here and
    // lasts until it is set again.
    AxisScaleCalls().clear();
}

void WithholdAxisScaleFactory(bool withhold) { axisScalesWithheld = withhold; }
