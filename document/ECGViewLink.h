// What the document needs of a view window: the kind of view it is, a redraw and a refill from the
// document's state. The view windows derive from it; the document keeps plain pointers to them.
#pragma once

#include "core/String.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

// The views by their slot in the document's table of attached views.
enum ViewKind : int32_t {
    ClassifierViewKind = 0, // Beat Classifier View
    AveragingViewKind = 1,  // Averaging View
    ReservedViewKind = 2,   // never filled
    QTRRViewKind = 3,       // QT/RR Plot
    QTViewKind = 4,         // QT/Time Plot
    RRViewKind = 5,         // RR/Time Plot
    WaterfallViewKind = 6,  // Waterfall Plot
    TableViewKind = 7,      // Table View
    ViewKindCount = 8,
    NoViewKind = -1, // not a module view
};

class ECGViewLink {
public:
    // The kind of the view's class; NoViewKind for a window that is no module view.
    virtual ViewKind GetViewKind() const = 0;
    // Refills the view from its document; the answer goes back to the view that attached.
    virtual LONG UpdateFromDocument() = 0;
    // Marks the whole window for repainting.
    virtual void Invalidate(bool eraseBackground) = 0;

    // What the document pushes into the views; a view that shows none of it keeps the empty defaults.
    // Table View: selects the row of an average (0 for the first average).
    virtual void SelectRow(int32_t /*averageIndex*/) {}
    // Averaging View's plot: the Y-axis title and units, the factor from channel values to displayed
    // amplitudes, the value range shown and the time range shown (seconds relative to R).
    virtual void SetYTitle(const KVT::String& /*title*/) {}
    virtual void SetYUnits(const KVT::String& /*units*/) {}
    virtual void SetAmplitudeScale(double /*scale*/) {}
    virtual void SetRange(double /*minimum*/, double /*maximum*/) {}
    virtual void SetDomain(double /*minimum*/, double /*maximum*/) {}
    // Beat Classifier View: rescales the noise and form plots (forced: even when the user zoomed), and
    // sets the noise plot's unit scale and unit text.
    virtual void AutoScaleClassifierPlots(bool /*force*/) {}
    virtual void SetNoiseUnitScale(double /*scale*/) {}
    virtual void SetNoiseUnits(const KVT::String& /*units*/) {}

protected:
    ECGViewLink() = default;
    ECGViewLink(const ECGViewLink&) = default;
    ECGViewLink& operator=(const ECGViewLink&) = default;
    ~ECGViewLink() = default;
};
