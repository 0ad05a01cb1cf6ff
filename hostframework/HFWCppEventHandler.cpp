/*
 * Keeps a handler and its proxy linked, cutting the link before release.
 */
#include "hostframework/HFWCppEventHandler.h"

HFWCppEventHandler::HFWCppEventHandler() : proxy_(new HFWProxyEventHandler) { proxy_->Connect(this); }

HFWCppEventHandler::~HFWCppEventHandler()
{
    proxy_->Connect(nullptr);
    proxy_->Release();
}
