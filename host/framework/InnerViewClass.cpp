/*
 * Keeps a process-wide list of the live inner view classes, so that a bare pointer can be traced
 * back to one. The constructor enters the object and the destructor takes it out; the interface
 * calls in between only move counters. The list holds no references.
 */
#include "host/framework/InnerViewClass.h"

#include <vector>

namespace {

std::vector<InnerViewClass*>& Live()
{
    static std::vector<InnerViewClass*> live;
    return live;
}

} // namespace

InnerViewClass* InnerViewClass::FromObject(const void* object)
{
    // The pointer is only compared, never called through, so it need not point to an inner view
    // class at all.
    for (InnerViewClass* inner : Live())
        if (inner->NonDelegating() == object || inner->Outer() == object)
            return inner;
    return nullptr;
}

InnerViewClass::InnerViewClass(IUnknown* outer) : InnerObject(outer) { Live().push_back(this); }

InnerViewClass::~InnerViewClass() { std::erase(Live(), this); }

void* InnerViewClass::Find(REFIID iid)
{
    if (iid == IID_IHostViewClass)
        return static_cast<IHostViewClass*>(this);
    if (iid == IID_IHFWCommandHandler)
        return static_cast<IHFWCommandHandler*>(this);
    return nullptr;
}

STDMETHODIMP InnerViewClass::ViewActivated(IUnknown*)
{
    ++activations_;
    return S_OK;
}

STDMETHODIMP InnerViewClass::Initialise()
{
    ++initialised_;
    return S_OK;
}

STDMETHODIMP InnerViewClass::Execute(HostId)
{
    ++commands_;
    return S_FALSE;
}

STDMETHODIMP InnerViewClass::Update(HostId, ICommandUI*)
{
    ++commands_;
    return S_FALSE;
}

STDMETHODIMP InnerViewClass::Dispatch(HostId, LONG, LONG_PTR, LONG_PTR)
{
    ++commands_;
    return S_FALSE;
}
