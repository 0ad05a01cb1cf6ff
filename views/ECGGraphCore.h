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

    ECGDoc* document = nullptr;
    // Copies of the channel display properties 0x800c0006, 0x800c0007 and 0x800c004b.
    bool displayFlag1 = false;
    bool displayFlag2 = false;
    bool displayFlag3 = false;
};
