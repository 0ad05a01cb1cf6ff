// The services that the framework offers by fixed host id (HostServiceId) through its class registry.
#pragma once

#include "host/framework/ClassRegistry.h"
#include "host/framework/IdRegistry.h"

#include "platform/hostsdk/Services.h"

class AxisScaleFactory;
class CommandItemFactory;
class CopyHostService;
class DocumentClassService;
class DocumentService;
class ProgressService;
class ViewClassService;
class ViewService;

// Files every service the framework has into classes; called once when the framework object is made.
// The progress service is made here too, but its id depends on a registry id and is answered by
// ProgressServiceFor.
void AddFrameworkServices(ClassRegistry& classes);

// The framework's own service objects as filed by AddFrameworkServices (no references; null before).
struct FrameworkServiceSet {
    DocumentService* document = nullptr;
    DocumentClassService* documentClass = nullptr;
    ViewClassService* viewClass = nullptr;
    CommandItemFactory* commandItems = nullptr;
    ViewService* view = nullptr;
    CopyHostService* copy = nullptr;
    ProgressService* progress = nullptr;
    AxisScaleFactory* axisScales = nullptr;
};
const FrameworkServiceSet& FrameworkServices();

// The service filed under an id of the form (registry id of a GUID << 16) + n, (no reference), or null:
// the axis-scale factory for (host class set id << 16) + 9, the progress service for + 16.
IUnknown* RegistryIdService(const IdRegistry& ids, HostId id);

// Forgets what the services recorded (calls, menu); the objects they made stay valid.
void ClearFrameworkServiceRecords();

// While on, the axis-scale factory's id finds nothing (a host without axis scales).
void WithholdAxisScaleFactory(bool withhold);
