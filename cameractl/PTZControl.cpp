/*
 * Passes movements and preset commands to the ptz functions with the stored connection and
 * channel, and turns their integer answers into bools. GetPresetName reads only the list that
 * LoadPresetNames filled, so a load has to come first, and again after SetTarget, which leaves the
 * old names in place.
 */
#include "cameractl/PTZControl.h"

#include "cameractl/PtzCalls.h"
#include "platform/core/Text.h"

bool CPTZControl::Send(const char* word)
{
    return ptz::DomeControl(m_nConnectionID, word, unsigned(m_nChannel)) != 0;
}

bool CPTZControl::LoadPresetNames()
{
    m_presets.clear();
    const int count = ptz::PresetCount(m_nConnectionID, unsigned(m_nChannel));
    for (int i = 0; i < count; ++i)
        m_presets.push_back(
            ptz::PresetNameFixed(m_nConnectionID, unsigned(m_nChannel), unsigned(i)));
    return true;
}

bool CPTZControl::GetPresetName(int index, QString& name) const
{
    // The negative test comes before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= int(m_presets.size()))
        return false;
    name = ptz::PresetNameFromUtf8(m_presets[size_t(index)]);
    return true;
}

bool CPTZControl::GoPreset(const QString& name)
{
    return ptz::GoPreset(m_nConnectionID, unsigned(m_nChannel), vyra::ToUtf8(name)) != 0;
}

bool CPTZControl::SetPreset(const QString& name)
{
    return ptz::SetPreset(m_nConnectionID, unsigned(m_nChannel), vyra::ToUtf8(name)) != 0;
}

bool CPTZControl::RemovePreset(const QString& name)
{
    return ptz::RemovePreset(m_nConnectionID, unsigned(m_nChannel), vyra::ToUtf8(name)) != 0;
}
