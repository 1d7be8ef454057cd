#pragma once

// The users concern as the others see it: the rights refresh and the account dialog.

#include <functional>

namespace vyra {

class IUsers {
public:
    virtual ~IUsers() = default;
    virtual void ApplyUserRights() = 0;
    virtual void ShowAccountManager() = 0;
    // A pane's own rights refresh, run at the end of ApplyUserRights.
    virtual void AddUserRightsStep(std::function<void()> step) = 0;
};

} // namespace vyra
