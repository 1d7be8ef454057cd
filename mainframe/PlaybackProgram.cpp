/*
 * Tells whether the playback program is installed, using a replaceable check or, without one, the
 * regular lookup.
 */
#include "mainframe/PlaybackProgram.h"

#include "runtime/SystemHelpers.h"

namespace {
std::function<bool()>& Check()
{
    static std::function<bool()> check;
    return check;
}
} // namespace

bool IsPlaybackProgramPresent()
{
    return Check() ? Check()() : vyra::FindPlaybackProgram();
}

void SetPlaybackProgramCheck(std::function<bool()> check)
{
    Check() = std::move(check);
}
