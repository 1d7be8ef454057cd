#include "mainframe/PlaybackProgram.h"

namespace {
std::function<bool()>& Check()
{
    static std::function<bool()> check;
    return check;
}
} // namespace

bool IsPlaybackProgramPresent()
{
    return Check() ? Check()() : false;
}

void SetPlaybackProgramCheck(std::function<bool()> check)
{
    Check() = std::move(check);
}
