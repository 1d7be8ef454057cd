#pragma once

// A virtual game controller made through /dev/uinput: axes X, Y, Z and Rz in -100..100 and 12
// buttons (BTN_TRIGGER and up). The kernel shows it as a /dev/input/event* node named
// "Vyra Virtual Stick" until the object goes.

#include <memory>
#include <string>

class CUinputStick {
public:
    static constexpr const char* kName = "Vyra Virtual Stick";
    static constexpr int kButtons = 12;

    CUinputStick();
    ~CUinputStick();
    // False (with the reason) when uinput is missing or not writable.
    bool Create(std::string* error = nullptr);
    bool IsCreated() const;
    // One report: the four axes and the buttons as bits (bit 0 is button 1).
    bool Send(int x, int y, int z, int rz, unsigned buttons);
    // The event node the kernel made ("/dev/input/eventN"); empty when unknown.
    std::string DevNode() const;
    void Destroy();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
