#pragma once

// What the live-view model asks of the main frame. The frame implements it and hands itself to
// the page state and the layout selection; nullptr means there is no main frame.

// Ribbon tab ids.
constexpr int kTabLiveview = 106;
constexpr int kTabEmap = 102;
constexpr int kTabPlayback = 137;
constexpr int kTabVideoWall = 294;

class ILiveviewHost {
public:
    virtual ~ILiveviewHost() = default;
    virtual int CurrentTab() const = 0;
    // The layout number of a tab (1..9 for n x n, 0 for a user-defined layout).
    virtual int GetTabLayout(int tab) const = 0;
    // Rebuilds the central view (1 live view, 4 playback).
    virtual void OnChooseView(int view) = 0;
};
