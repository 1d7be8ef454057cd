#pragma once

#include "imaging/IPAAdvance.h"
#include "imaging/NeighbourOffsets.h"

namespace NIQ_MEM2 {

// Base of the two analysers: the structuring table they dilate with and the operations.
class CIVSBase {
public:
    CIVSBase();
    virtual ~CIVSBase();

protected:
    NeighbourOffsets m_neighbours;
    CIPAAdvance m_ipa;
};

} // namespace NIQ_MEM2
