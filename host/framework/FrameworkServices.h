// The services that the framework offers by fixed host id (HostServiceId) through its class registry.
#pragma once

#include "host/framework/ClassRegistry.h"

#include "platform/hostsdk/Services.h"

class CommandItemFactory;
class DocumentClassService;
class DocumentService;
class ViewClassService;
class ViewService;

// Files every service the framework has into classes; called once when the framework object is made.
void AddFrameworkServices(ClassRegistry& classes);

// The framework's own service objects as filed by AddFrameworkServices (no references; null before).
struct FrameworkServiceSet {
    DocumentService* document = nullptr;
    DocumentClassService* documentClass = nullptr;
    ViewClassService* viewClass = nullptr;
    CommandItemFactory* commandItems = nullptr;
    ViewService* view = nullptr;
};
const FrameworkServiceSet& FrameworkServices();

// Forgets what the services recorded (calls, menu); the objects they made stay valid.
void ClearFrameworkServiceRecords();
