/*
 * Gives each stored layout its own content and GUID, and resets the content before it is freed.
 */
#include "liveview/SeqLayoutInfo.h"

#include "platform/core/Uuid.h"

CSeqLayoutInfo::CSeqLayoutInfo()
    : m_content(std::make_unique<CLayoutContent>())
    , m_guid(vyra::NewUuidText())
{
}

CSeqLayoutInfo::~CSeqLayoutInfo()
{
    m_content->Reset();
}
