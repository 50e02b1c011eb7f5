// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>

#include "instrument/screen_image.h"

// The screen bitmap as a picture with its four grey levels, one picture pixel a screen pixel.
QImage ScreenQImage(const ScreenImage& image);

// The screen bitmap ready to draw: every screen pixel `scale` device pixels wide and high, for a
// device pixel ratio of `ratio`. Built row by row, once per new screen, so painting only copies.
QImage ScreenPicture(const ScreenImage& image, int scale, qreal ratio);
