// The number format of the user's regional settings.
#pragma once

#include "NumberText.h"

TFormatSettings SystemFormatSettings();
