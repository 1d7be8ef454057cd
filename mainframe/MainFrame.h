#pragma once
// The main window. For now a shell: it registers itself as the program's main window and
// command target; ribbon, panes, views and the document come with the main-frame work.

#include "platform/ui/Command.h"

#include <QMainWindow>

namespace vyra {

class CMainFrame : public QMainWindow, public CommandTarget {
public:
    CMainFrame();
    ~CMainFrame() override;

    // Builds the window's contents and registers it as the main window. False when the
    // window cannot be built; the start-up then ends.
    bool LoadFrame();

    bool OnCommand(int id, const QVariant& arg) override;
};

} // namespace vyra
