// SPDX-License-Identifier: GPL-3.0-or-later
#include "Libdvbv5Log.h"

#include <libintl.h>
#include <syslog.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace skydll {

void logFromLibdvbv5(int level, const char *format, ...)
{
    if (level > LOG_WARNING)
        return;
    // The LNB table is left unused on purpose, and libdvbv5 says so whenever
    // it would have used it.
    static const char kNoLnb[] = "Need a LNBf to work";
    if (std::strcmp(format, kNoLnb) == 0 || std::strcmp(format, dgettext("libdvbv5", kNoLnb)) == 0)
        return;
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "libSkyDll: %s\n", text);
}

} // namespace skydll
