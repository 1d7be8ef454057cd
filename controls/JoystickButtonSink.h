#pragma once
// Where the joystick button table writes a choice: the joystick settings of the document,
// supplied by the joystick settings page. UI thread only.

class IJoystickButtonSink {
public:
    virtual ~IJoystickButtonSink() = default;
    // Number of button settings; rows at or past it are not written.
    virtual int ButtonCount() const = 0;
    virtual void SetButtonAction(int button, int action) = 0;
    virtual void SetButtonParameter(int button, int parameter) = 0;
};
