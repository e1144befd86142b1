#include "platform/Module.h"

#include <QLoggingCategory>

#include <dlfcn.h>

#include <cstdlib>
#include <string_view>
#include <utility>

Q_LOGGING_CATEGORY(lcModule, "orbelon.module")

Module::~Module()
{
    unload();
}

Module::Module(Module &&other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr))
{
}

Module &Module::operator=(Module &&other) noexcept
{
    if (this != &other) {
        unload();
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

std::string Module::unsafeSearchPath()
{
    // The loader ignores LD_LIBRARY_PATH in secure-execution mode, and so does secure_getenv.
    const char *value = secure_getenv("LD_LIBRARY_PATH");
    if (value == nullptr || *value == '\0')
        return {};
    // glibc separates entries by ':' or ';'. $ORIGIN expands to the executable's
    // absolute directory; every other entry not starting with '/' is relative.
    const std::string_view path(value);
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of(":;", start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view entry = path.substr(start, end - start);
        const bool absolute = entry.starts_with('/') || entry == "$ORIGIN" || entry == "${ORIGIN}"
            || entry.starts_with("$ORIGIN/") || entry.starts_with("${ORIGIN}/");
        if (!absolute)
            return '"' + std::string(entry) + '"';
        start = end + 1;
    }
    return {};
}

bool Module::load(const std::string &bareName)
{
    unload();
    if (bareName.empty() || bareName.find('/') != std::string::npos) {
        qCWarning(lcModule, "Not loading \"%s\": only a bare library name is searched for.", bareName.c_str());
        return false;
    }
    const std::string unsafe = unsafeSearchPath();
    if (!unsafe.empty()) {
        qCWarning(lcModule,
                  "Not loading %s: LD_LIBRARY_PATH entry %s would search the working directory.",
                  bareName.c_str(), unsafe.c_str());
        return false;
    }
    m_handle = dlopen(bareName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char *error = dlerror();
        qCWarning(lcModule, "Cannot load %s: %s", bareName.c_str(), error != nullptr ? error : "unknown error");
        return false;
    }
    return true;
}

void *Module::symbol(const char *name) const
{
    if (m_handle == nullptr)
        return nullptr;
    dlerror();
    return dlsym(m_handle, name);
}

bool Module::unload()
{
    if (m_handle == nullptr)
        return false;
    void *const handle = std::exchange(m_handle, nullptr);
    if (dlclose(handle) != 0) {
        const char *error = dlerror();
        qCWarning(lcModule, "Cannot release a library: %s", error != nullptr ? error : "unknown error");
        return false;
    }
    return true;
}
