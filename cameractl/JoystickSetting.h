#pragma once

// The "Joystick" page of the Settings sheet: the controller to use (combo 1050, the attached
// controllers by name) and a table of its buttons (list 1095) where each button gets an action
// ("Display Mode") and the layout it switches to. Choices are written into the joystick's rows
// at once; OK reads the table's texts back into them and, when another controller was chosen,
// opens it. Controls carry their ids as object names.
//
// UI thread only.

#include "cameractl/JoystickControl.h"
#include "controls/JoystickButtonSink.h"
#include "platform/ui/PropertySheet.h"

#include <functional>

class CBicListCtrl;
class QComboBox;
class QLabel;

class CJoysticksetting : public vyra::PropertyPage, public IJoystickButtonSink {
    Q_OBJECT
public:
    enum { IDC_DEVICE_LABEL = 1094, IDC_DEVICE = 1050, IDC_BUTTONS = 1095 };

    // reopen: opens the configured controller again (the frame's joystick input).
    CJoysticksetting(
        CJoystickControl& joystick, std::function<void()> reopen, QWidget* parent = nullptr);

    void InitButtonList();
    void InitDeviceCombo();
    void FillButtonList();
    void AddButtonRow(int position, int action, int parameter);
    void OnSelchangeDevice(int index);

    CBicListCtrl* List() const { return m_list; }
    QComboBox* DeviceCombo() const { return m_combo; }

    // ---- IJoystickButtonSink
    int ButtonCount() const override;
    void SetButtonAction(int button, int action) override;
    void SetButtonParameter(int button, int parameter) override;

    void apply() override; // OnOK
    // Cancel: the rows and the device name as they were when the page was made.
    void cancel() override;

    // The layout text of a "Display Mode" parameter; empty for none.
    static QString LayoutText(int parameter);

private:
    CJoystickControl& m_joystick;
    std::function<void()> m_reopen;
    QString m_openedName;
    std::vector<CJoyButtonSet> m_rowsBefore;
    QLabel* m_label = nullptr;
    QComboBox* m_combo = nullptr;
    CBicListCtrl* m_list = nullptr;
};
