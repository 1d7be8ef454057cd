#pragma once

// The streaming engine's API in one include.
#include "sdk/vyrasite/VyraCallback.h"
#include "sdk/vyrasite/VyraFunctionObj.h"
#include "sdk/vyrasite/VyraMonitor.h"
#include "sdk/vyrasite/VyraSite.h"
#include "sdk/vyrasite/VyraSite_Client.h"
#include "sdk/vyrasite/VyraSite_RMS.h"
#include "sdk/vyrasite/VyraTypes.h"
