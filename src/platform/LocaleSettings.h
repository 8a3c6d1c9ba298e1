// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The number format of the user's regional settings.
#pragma once

#include "NumberText.h"

TFormatSettings SystemFormatSettings();
