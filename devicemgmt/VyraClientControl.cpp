#include "devicemgmt/VyraClientControl.h"

namespace vyra {

void CVyraClientControl::SetSupportEventType(int value, bool history)
{
    List(history).eventTypeMask = value == 1 ? 1 : (value & kEventTypeBits);
}

void CVyraClientControl::AddSupportEventType(int bit, bool history)
{
    int& mask = List(history).eventTypeMask;
    mask = bit == 1 ? 1 : (mask | bit);
}

void CVyraClientControl::RemoveSupportEventType(int bit, bool history)
{
    int& mask = List(history).eventTypeMask;
    mask = bit == 1 ? kEventTypeBits : (mask & ~bit);
}

void CVyraClientControl::AddEventListEntry(const QString& text, bool history)
{
    List(history).entries.append(text);
}

void CVyraClientControl::RemoveEventListEntry(const QString& text, bool history)
{
    List(history).entries.removeOne(text);
}

} // namespace vyra
