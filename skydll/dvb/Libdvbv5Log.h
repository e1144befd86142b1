// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace skydll {

// The log function of every libdvbv5 handle the library opens: errors and
// warnings on standard error, marked as ours.
void logFromLibdvbv5(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));

} // namespace skydll
