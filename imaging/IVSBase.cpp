/*
 * Defines the defaulted constructor and destructor of the analysers' base.
 */
#include "imaging/IVSBase.h"

namespace NIQ_MEM2 {

CIVSBase::CIVSBase() = default;
CIVSBase::~CIVSBase() = default;

} // namespace NIQ_MEM2
