#pragma once

#include "sdk/vyrasite/VyraSite_RMS.h"

// The handle that offers both the site and the NVR operations.
class VyraSite_Client : public VyraSite_RMS { };
