// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Window layouts keep font sizes in pixels ("pixelSize" beside the font), which Qt
// Designer files cannot hold; this applies them to every widget under root.
void applyStoredFonts(QWidget *root);
