// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>

namespace picture {

// The calculator's stored picture: a pair of green slippers on white, each
// with a speech-bubble emblem holding a telephone handset. The pair sits in
// the top-left corner, because the picture window shows the image from that
// corner at natural size and small screens clip the rest.
QImage PaintSlippers();

} // namespace picture
