/*
 * Clones with plain new, because std::make_unique cannot reach the protected copy constructor.
 */
#include "events/EventObject.h"

namespace vyra {

CEventObject::~CEventObject() = default;

std::unique_ptr<CEventObject> CEventObject::Clone() const
{
    return std::unique_ptr<CEventObject>(new CEventObject(*this));
}

} // namespace vyra
