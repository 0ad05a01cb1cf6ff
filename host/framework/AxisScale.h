// The framework's axis scales: the factory (class-set id << 16) + 9 and the plain scale it makes.
//
// A plain scale keeps what it is given, lays its ticks out along its band and paints ticks, labels and
// title there. Every call on a scale or the factory is logged, one line each, for tests (HfwTestHooks.h):
//   "<axis id> SetVisibleRange 5 2", "<axis id> Draw 1", "factory CreateAxisScale 0 67" ...
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/AxisScale.h"

#include <string>
#include <vector>

// One tick of a scale's current layout.
struct AxisScaleTick {
    LONG offset;        // pixels from the band's origin (left or top)
    std::wstring label; // the displayed value
};

// What a plain scale holds; a saved state is a copy.
struct AxisScaleState {
    LONG id = 0;
    LONG flags = 0;
    bool horizontal = false;
    AxisTransform unitMap;
    std::wstring units;
    std::wstring title;
    double maximum = 1.0;
    double minimum = 0.0;
    RECT band{};
    bool hasBand = false;
    bool shown = false;
    LONG labelPointSize = 9; // the size of the last MeasureMargin
    LONG labelDpi = 96;      // and the resolution of its device: tick spacing grows with it
    // The label font's widths on the device of the last MeasureMargin: of the characters a tick label is made
    // of, of a space, and its line height. All 0 until measured: then only the minimum spacing counts.
    struct LabelMetrics {
        LONG digit[10] = {};
        LONG minus = 0;
        LONG point = 0;
        LONG space = 0;
        LONG height = 0;
    } labelMetrics;
    double dataLimits[2] = {1.0, 0.0};
    double bounds[2] = {1.0, 0.0};
    double span = 0.0;
    LONG options = 0;

    AxisTransform PixelMap() const;
    LONG BandLength() const;
    // The step between ticks in displayed units: the smallest 1, 2 or 5 × 10^k that keeps the ticks the
    // minimum spacing apart and, once measured, every label a space clear of its neighbours (the widest
    // label and a space along x, a line and a space along y). The ticks in ascending offset.
    double TickStep() const;
    std::vector<AxisScaleTick> Ticks() const;
    // The width of a tick label in the measured label font.
    LONG LabelWidth(const std::wstring& label) const;
};

class PlainAxisScale : public HostObject<IAxisScale, IAxisScaleLimits, IAxisScaleRenderer> {
public:
    explicit PlainAxisScale(AxisScaleState state);

    const AxisScaleState& State() const noexcept { return state_; }

    STDMETHODIMP SetUnits(const AxisTransform* unitMap, KVT::IKVTString* units) override;
    STDMETHODIMP GetUnits(AxisTransform* unitMap, KVT::IKVTString** units) override;
    STDMETHODIMP SetVisibleRange(const double* maxMin) override;
    STDMETHODIMP GetVisibleRange(double* maxMin) override;
    STDMETHODIMP SetPixelRect(const RECT* band) override;
    STDMETHODIMP GetPixelMap(LONG* value, AxisTransform* map) override;
    STDMETHODIMP MeasureMargin(LONG pointSize, HDC dc, LONG reserved, LONG* margin) override;
    STDMETHODIMP GetRegularTicks(double* value, double* lastOffset, double* step) override;
    STDMETHODIMP SetTitle(KVT::IKVTString* title) override;
    STDMETHODIMP Show(VARIANT_BOOL show) override;
    STDMETHODIMP Draw(HDC dc, HDC attributeDc, VARIANT_BOOL paint) override;

    STDMETHODIMP SetDataLimits(const double* maxMin) override;
    STDMETHODIMP SetBounds(double maximum, double minimum) override;
    STDMETHODIMP SetSpan(double span, double reserved) override;
    STDMETHODIMP GetOptions(LONG* options) override;
    STDMETHODIMP SetOptions(LONG options) override;
    STDMETHODIMP SaveState(LONG reserved, IUnknown** state) override;

    STDMETHODIMP GetTickCount(LONG* count) override;
    STDMETHODIMP GetTickPositions(LONG count, AxisTickPosition* ticks, LONG* written) override;
    STDMETHODIMP GetAxisRect(RECT* band) override;

protected:
    ~PlainAxisScale() override;
    void* Find(REFIID iid) override;
    void Log(const std::string& call) const;

    AxisScaleState state_;
    bool snapshot_ = false;
};

class AxisScaleFactory final : public HostObject<IAxisScaleFactory> {
public:
    STDMETHODIMP CreateDragScaleControl(HWND parent, LONG value1, LONG value2, LONG flags, LONG axisId,
                                        IAxisScale** scale) override;
    STDMETHODIMP CreateAxisScale(LONG reserved, LONG axisId, LONG flags, IAxisScale** scale) override;

private:
    ~AxisScaleFactory() override = default;
    void* Find(REFIID iid) override;
};

// The call log of every scale and the factory, and the scales alive (saved states included).
std::vector<std::string>& AxisScaleCalls();
ULONG LiveAxisScaleCount();
