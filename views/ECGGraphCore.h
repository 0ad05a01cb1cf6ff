// The base window of every plot inside an ECG view: it holds the plot's document, states what the owning
// view calls, and copies the host's display settings for the channel into the plot's graph drawer.
#pragma once

#include "graph/Graph2DDrawer.h"
#include "platform/owl/Window.h"

class ECGDoc;

class ECGGraphCore : public owl::TWindow {
public:
    ECGGraphCore(owl::TWindow* parent, LPCWSTR title, owl::TModule* module);

    // Re-reads the data, rescales and redraws.
    virtual void UpdateFromDocument() = 0;
    // The drawer of the plot's graph window; null before the graph exists.
    virtual MGraph1::Graph2DDrawer* GetDrawer() = 0;
    virtual void Reserved() {}
    // The channel's display properties into the drawer's display info, then a refill; nothing without a
    // drawer or a document.
    virtual void ApplyDisplaySettings();

    // A plot window's styles: visible, clipping its siblings and children, with a sunken edge.
    void AddPlotStyles();
    // The queens shown, grabbed within 5 pixels, with the queen cursor.
    static void ShowQueens(MGraph1::Graph2DDrawer& drawer);
    // A drawer for printing and copying set up like the screen's: domain and range, layout in rect (when
    // not empty) with the axes measured on attributeDc (or dc) at labelSize points, titles, units, axis
    // switches and display settings.
    static void CopyForRender(const MGraph1::Graph2DDrawer& screen, MGraph1::Graph2DDrawer& detached, HDC dc,
                              HDC attributeDc, const RECT& rect, int labelSize, bool showYAxis);

    // The smallest data area a plot keeps on screen, in pixels: narrower, its y band gives way.
    static constexpr int MinDataSize = 40;
    // The axis bands of drawer (the drawer of graphWindow) measured on the screen for the labels and titles
    // the axes have now, at 9 points; the y band then narrowed as far as the data area needs
    // (KeepDataArea). Nothing before the graph window exists.
    static void MeasureAxesOnScreen(owl::TWindow& graphWindow, MGraph1::Graph2DDrawer& drawer);
    // The left margin narrowed so that the data area is at least MinDataSize wide where the drawer's
    // rectangle allows; the axis scale leaves out what its narrower band cannot hold.
    static void KeepDataArea(MGraph1::Graph2DDrawer& drawer);
    // The data area's width in drawer's rectangle.
    static int DataWidth(const MGraph1::Graph2DDrawer& drawer);

    ECGDoc* document = nullptr;
    // Copies of the channel display properties 0x800c0006, 0x800c0007 and 0x800c004b.
    bool displayFlag1 = false;
    bool displayFlag2 = false;
    bool displayFlag3 = false;
};
