#pragma once

#include <QString>

// The built-in guest account that a logout switches to. Its name and password are machine-wide
// settings (registry store, beside the default login of app/LoginDefaults.h) whose defaults are
// the values built into the program. Never trace, show or store them.
class CAccountDefaults {
public:
    static constexpr char kGuestNameValueName[] = "GuestUserName";
    static constexpr char kGuestPasswordValueName[] = "GuestPassword";

    static QString GuestUserName();
    static QString GuestPassword();
};
