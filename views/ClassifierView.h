// The "ECG Beat Classifier View": the Noise Plot and the FF/RR Plot side by side over a gadget bar with
// the beat counts and the "Accept All" button.
#pragma once

// First: the view base's event handler is declared before the window headers rename DispatchMessage.
#include "views/ECGViewBase.h"

#include "hostframework/HostId.h"
#include "platform/owl/Gadget.h"
#include "views/ClassifierPlot.h"
#include "views/TextButtonGadget.h"

class NoisePlot final : public ClassifierPlot {
public:
    NoisePlot(owl::TWindow* parent, owl::TModule* module) : ClassifierPlot(NoisePlotKind, parent, module) {}
};

class FormPlot final : public ClassifierPlot {
public:
    FormPlot(owl::TWindow* parent, owl::TModule* module) : ClassifierPlot(FormPlotKind, parent, module) {}
};

class ClassifierView final : public ECGViewBase {
public:
    static constexpr const GUID& ViewGuid = ClassifierViewGUID;
    static constexpr const wchar_t* ViewName = L"ECG Beat Classifier View";
    static constexpr int GadgetBarHeight = 20;

    ClassifierView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView,
                   IHostView* hostView);

    ViewKind GetViewKind() const override { return ClassifierViewKind; }
    const wchar_t* GetViewName() const override { return ViewName; }
    void GetCopyCommandText(KVT::String& text) override { text = ECGViewText(154); }
    void GetPrintCommandText(KVT::String& text) override { text = ECGViewText(155); }
    LONG UpdateFromDocument() override;
    // The Noise Plot in the upper half of rect, the FF/RR Plot in the lower half.
    void RenderToDC(HDC dc, HDC attributeDc, const RECT& rect) override;

    void AutoScaleClassifierPlots(bool force) override;
    void SetNoiseUnitScale(double scale) override;
    void SetNoiseUnits(const KVT::String& units) override { noisePlot->SetUnits(units); }

    void UpdateStatus();
    void CmAcceptAll();
    void CeAcceptAll(owl::TCommandEnabler& enabler);
    void OnDisplaySettingsChanged();

    NoisePlot* noisePlot = nullptr;
    FormPlot* formPlot = nullptr;
    owl::TGadgetWindow* gadgets = nullptr;
    owl::TTextGadget* status = nullptr;
    TextButtonGadget* acceptAll = nullptr;

protected:
    void SetupWindow() override;
    void Paint(owl::TDC&, bool, owl::TRect&) override {}
    void EvSize(UINT sizeType, const owl::TSize& size);
    bool EvEraseBkgnd(HDC) { return true; }

    DECLARE_RESPONSE_TABLE(ClassifierView);
    HFW_DECLARE_EVENT_TABLE(ClassifierView)
};
