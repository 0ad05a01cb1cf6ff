/*
 * Wraps the host's axis-scale interfaces in plain functions that tolerate a null scale. Plain
 * scales come from a factory that is looked up through the class registry and cached after the
 * first success. Calls on the limits and renderer interfaces run through WithInterface, which
 * holds the queried interface just for the length of the callback. A scale that lacks the
 * interface therefore leaves the caller's preset result, such as null, false or nullopt, in place.
 */
#include "graph/AxisScales.h"

#include "hostframework/HostId.h"
#include "hostframework/HostServices.h"

namespace MGraph1 {

namespace {

IAxisScaleFactory* cachedFactory = nullptr;

// QueryInterface for I, call, Release; a failed QueryInterface skips the call.
template <class I, class Call>
void WithInterface(IUnknown* object, REFIID iid, Call call)
{
    if (object == nullptr)
        return;
    I* face = nullptr;
    if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&face))) || face == nullptr)
        return;
    call(face);
    face->Release();
}

template <class Call>
void WithLimits(IAxisScale* scale, Call call)
{
    WithInterface<IAxisScaleLimits>(scale, IID_IAxisScaleLimits, call);
}

} // namespace

IAxisScaleFactory* GetScaleFactory()
{
    // Only a successful lookup is cached, so a call made before the registry or the factory is
    // available does not spoil later ones.
    if (cachedFactory != nullptr)
        return cachedFactory;
    static const HostId key = GetHostId<HostClassSetGUID, 9>();
    IClassRegistry* classes = GetClassRegistry();
    if (classes == nullptr)
        return nullptr;
    void* out = nullptr;
    if (FAILED(classes->GetObject(key, IID_IAxisScaleFactory, &out)) || out == nullptr)
        return nullptr;
    cachedFactory = static_cast<IAxisScaleFactory*>(out);
    cachedFactory->Release(); // the host keeps its factory for the process
    return cachedFactory;
}

IAxisScale* CreatePlainScale(LONG axisId, LONG flags)
{
    IAxisScaleFactory* factory = GetScaleFactory();
    if (factory == nullptr)
        return nullptr;
    // The cached pointer owns no reference, so one is taken for the length of the call and given
    // back after it.
    factory->AddRef();
    IAxisScale* scale = nullptr;
    if (FAILED(factory->CreateAxisScale(0, axisId, flags, &scale)))
        scale = nullptr;
    factory->Release();
    return scale;
}

void SetScaleRange(IAxisScale* scale, double min, double max)
{
    if (scale == nullptr)
        return;
    const double range[2] = {max, min};
    scale->SetVisibleRange(range);
}

std::optional<std::pair<double, double>> GetScaleRange(IAxisScale* scale)
{
    double range[2] = {0, 0};
    if (scale == nullptr || FAILED(scale->GetVisibleRange(range)))
        return std::nullopt;
    // The host's order is turned round again: SetScaleRange(scale, 0, 10) sends {10, 0}, and
    // reading {10, 0} back gives the pair (0, 10).
    return std::pair{range[1], range[0]};
}

void SetScaleDataLimits(IAxisScale* scale, double min, double max)
{
    WithLimits(scale, [&](IAxisScaleLimits* limits) {
        const double range[2] = {max, min};
        limits->SetDataLimits(range);
    });
}

void SetScaleBounds(IAxisScale* scale, double min, double max)
{
    WithLimits(scale, [&](IAxisScaleLimits* limits) { limits->SetBounds(max, min); });
}

void SetScaleSpan(IAxisScale* scale, double span)
{
    WithLimits(scale, [&](IAxisScaleLimits* limits) { limits->SetSpan(span, 0.0); });
}

void SetScaleOption(IAxisScale* scale, LONG bit)
{
    WithLimits(scale, [&](IAxisScaleLimits* limits) {
        LONG options = 0;
        // The bit is added to the options already set, for example 0x1 with 0x200 gives 0x201. If
        // they can't be read nothing is written, since that would clear the others.
        if (SUCCEEDED(limits->GetOptions(&options)))
            limits->SetOptions(options | bit);
    });
}

IUnknown* SaveScaleState(IAxisScale* scale)
{
    // Stays null when the scale is null or has no limits interface, as the callback then never
    // runs.
    IUnknown* state = nullptr;
    WithLimits(scale, [&](IAxisScaleLimits* limits) {
        if (FAILED(limits->SaveState(0, &state)))
            state = nullptr;
    });
    return state;
}

bool ScalesReady(IAxisScale* x, IAxisScale* y)
{
    auto ready = [](IAxisScale* scale) {
        bool answer = false;
        // A scale without the limits interface counts as not ready because answer starts false.
        // The test is for S_OK exactly, so another success code does not pass either.
        WithLimits(scale, [&](IAxisScaleLimits* limits) {
            LONG options = 0;
            answer = limits->GetOptions(&options) == S_OK && (options & AxisScaleReady) != 0;
        });
        return answer;
    };
    return ready(x) && ready(y);
}

std::optional<RECT> ScaleAxisRect(IUnknown* scale)
{
    std::optional<RECT> band;
    WithInterface<IAxisScaleRenderer>(scale, IID_IAxisScaleRenderer, [&](IAxisScaleRenderer* renderer) {
        RECT rect{};
        // Only S_OK yields a band; with any other result the rectangle is dropped, so callers
        // never get the zeroed one by mistake.
        if (renderer->GetAxisRect(&rect) == S_OK)
            band = rect;
    });
    return band;
}

} // namespace MGraph1
