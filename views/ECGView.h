// The "ECG Averaging View": one averaged beat at a time in its plot, a scroll bar with one page per
// average, and a gadget bar with the status line and the "Clear Edits" button.
#pragma once

// First: the view base's event handler is declared before the window headers rename DispatchMessage.
#include "views/ECGViewBase.h"

#include "hostframework/HostId.h"
#include "platform/owl/Gadget.h"
#include "platform/owl/ScrollBar.h"
#include "views/ECGPlot.h"
#include "views/TextButtonGadget.h"

class ECGView;

// The view's scroll bar: every notice selects an average through the document.
class ECGHScrollBar : public owl::TScrollBar {
public:
    static constexpr int Id = 100;
    ECGHScrollBar(ECGView* parent, owl::TModule* module);

    void SBLineUp() override;
    void SBLineDown() override;
    void SBPageUp() override;
    void SBPageDown() override;
    void SBThumbPosition(int thumbPos) override;
    void SBThumbTrack(int thumbPos) override;
    void SBTop() override;
    void SBBottom() override;
    void SBEndScroll() override;

    // The average last selected by dragging the thumb.
    int lastAverage = 0;

private:
    // The view when the parent is one with a document, else null.
    ECGView* View() const;
    // Selects index, clamped to the averages there are.
    void Select(int64_t index);
    // The thumb at position: the average under it, selected when it differs from lastAverage.
    void Thumb(int position, bool snap);
};

class ECGView final : public ECGViewBase {
public:
    static constexpr const GUID& ViewGuid = AveragingViewGUID;
    static constexpr const wchar_t* ViewName = L"ECG Averaging View";
    static constexpr int GadgetBarHeight = 20;

    ECGView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView,
            IHostView* hostView);

    ViewKind GetViewKind() const override { return AveragingViewKind; }
    const wchar_t* GetViewName() const override { return ViewName; }
    void GetCopyCommandText(KVT::String& text) override { text = ECGViewText(152); }
    void GetPrintCommandText(KVT::String& text) override { text = ECGViewText(153); }
    LONG UpdateFromDocument() override;
    void RenderToDC(HDC dc, HDC attributeDc, const RECT& rect) override;

    void SetYTitle(const KVT::String& title) override { plot->SetYTitle(title); }
    void SetYUnits(const KVT::String& units) override { plot->SetYUnits(units); }
    void SetAmplitudeScale(double scale) override;
    void SetRange(double minimum, double maximum) override { plot->SetRange(minimum, maximum); }
    void SetDomain(double minimum, double maximum) override { plot->SetDomain(minimum, maximum); }

    void UpdateStatus();
    void SyncScrollBar();
    // The number of averages; 0 without a document.
    int32_t AverageCount() const;
    // The scroll bar's page: the view's width, one page per average; 0 before the first size.
    int PageWidth() const noexcept { return pageWidth_; }

    void CmClearEdits();
    void CeClearEdits(owl::TCommandEnabler& enabler);
    bool EvMouseWheel(UINT keys, int delta, const owl::TPoint& point);
    void OnDisplaySettingsChanged();
    // A channel of the host was renamed: the analysed channel's new title becomes the y title.
    void OnChannelTitleChanged(LONG channel, LPCOLESTR title);

    owl::TGadgetWindow* gadgets = nullptr;
    owl::TTextGadget* status = nullptr;
    TextButtonGadget* clearEdits = nullptr;
    ECGHScrollBar* scrollBar = nullptr;
    ECGPlot* plot = nullptr;
    bool currentEdited = false;

protected:
    void SetupWindow() override;
    void Paint(owl::TDC&, bool, owl::TRect&) override {}
    void EvSize(UINT sizeType, const owl::TSize& size);
    bool EvEraseBkgnd(HDC dc);

private:
    int scrollBarHeight_ = 0;
    int pageWidth_ = 0;

    DECLARE_RESPONSE_TABLE(ECGView);
    HFW_DECLARE_EVENT_TABLE(ECGView)
};
