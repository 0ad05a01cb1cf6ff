// Every interface and id of the host, for code that talks to the host.
//
// Interfaces list their operations in slot order. A slot the module never calls stays as a named
// placeholder (ReservedN) so the slot numbers hold; it answers E_NOTIMPL unless an object overrides it.
#pragma once

#include "platform/hostsdk/AnalysisManager.h"
#include "platform/hostsdk/Automation.h"
#include "platform/hostsdk/AxisScale.h"
#include "platform/hostsdk/Calc.h"
#include "platform/hostsdk/CalcEnum.h"
#include "platform/hostsdk/DataDocument.h"
#include "platform/hostsdk/Documents.h"
#include "platform/hostsdk/Events.h"
#include "platform/hostsdk/Framework.h"
#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/HostApplication.h"
#include "platform/hostsdk/HostTypes.h"
#include "platform/hostsdk/Messages.h"
#include "platform/hostsdk/OnlineData.h"
#include "platform/hostsdk/Printout.h"
#include "platform/hostsdk/Progress.h"
#include "platform/hostsdk/SampleStream.h"
#include "platform/hostsdk/Services.h"
#include "platform/hostsdk/UnitTest.h"
#include "platform/hostsdk/Views.h"
