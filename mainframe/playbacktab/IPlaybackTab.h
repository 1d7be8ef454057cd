#pragma once

// The Playback tab and the time search as the other concerns see them.

#include <QString>

class CPBTimeLineDlg;
class CTimeSearchDlg;

namespace vyra {

class IPlaybackTab {
public:
    virtual ~IPlaybackTab() = default;
    virtual void EnterPlaybackTab(bool first) = 0;
    virtual void LeavePlaybackTab() = 0;
    virtual void FillTimeSearchMenu() = 0;
    virtual CPBTimeLineDlg* TimeLineDlg() const = 0;
    virtual CTimeSearchDlg* TimeSearchDialog() const = 0;
    // A device's web page (http or https) in the browser; false and nothing opened otherwise.
    virtual bool OpenNvrWebPage(const QString& url) = 0;
};

} // namespace vyra
