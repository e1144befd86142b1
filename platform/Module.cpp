// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Module.h"

#include <QLoggingCategory>

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

Q_LOGGING_CATEGORY(lcModule, "orbelon.module")

Module::~Module()
{
    unload();
}

Module::Module(Module &&other) noexcept
    : handle_(std::exchange(other.handle_, nullptr))
{ }

Module &Module::operator=(Module &&other) noexcept
{
    if (this != &other) {
        unload();
        handle_ = std::exchange(other.handle_, nullptr);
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

std::vector<std::string> Module::absoluteSearchFolders()
{
    std::vector<std::string> folders;
    // The program itself: dlopen from the core searches with its RUNPATH.
    void *self = dlopen(nullptr, RTLD_LAZY);
    if (self == nullptr)
        return folders;
    const std::unique_ptr<void, int (*)(void *)> owner(self, dlclose);
    Dl_serinfo size{};
    if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size) != 0 || size.dls_size < sizeof(Dl_serinfo))
        return folders;
    std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
    auto *info = reinterpret_cast<Dl_serinfo *>(storage.data());
    info->dls_size = size.dls_size;
    info->dls_cnt = size.dls_cnt;
    if (dlinfo(self, RTLD_DI_SERINFO, info) != 0)
        return folders;
    for (unsigned i = 0; i < info->dls_cnt; ++i) {
        const char *name = info->dls_serpath[i].dls_name;
        if (name != nullptr && name[0] == '/')
            folders.emplace_back(name);
    }
    return folders;
}

bool Module::open(const std::string &file, Residence residence)
{
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | (residence == Residence::UntilExit ? RTLD_NODELETE : 0));
    if (handle_ != nullptr)
        return true;
    const char *error = dlerror();
    error_ = error != nullptr ? error : "unknown error";
    return false;
}

bool Module::load(const std::string &bareName, Residence residence)
{
    unload();
    error_.clear();
    if (bareName.empty() || bareName.find('/') != std::string::npos) {
        error_ = "only a bare library name is searched for, not \"" + bareName + '"';
        qCWarning(lcModule, "Not loading: %s.", error_.c_str());
        return false;
    }
    const std::string unsafe = unsafeSearchPath();
    if (unsafe.empty()) {
        if (open(bareName, residence))
            return true;
        qCWarning(lcModule, "Cannot load %s: %s", bareName.c_str(), error_.c_str());
        return false;
    }

    // The loader would try the working directory for that entry: try its
    // absolute folders by full path instead, in the loader's order.
    qCInfo(lcModule,
           "LD_LIBRARY_PATH entry %s would search the working directory; "
           "looking for %s in the absolute folders only.",
           unsafe.c_str(), bareName.c_str());
    std::error_code ec;
    for (const std::string &folder : absoluteSearchFolders()) {
        const std::filesystem::path file = std::filesystem::path(folder) / bareName;
        if (!std::filesystem::is_regular_file(file, ec))
            continue;
        if (open(file.string(), residence))
            return true;
        qCWarning(lcModule, "Cannot load %s: %s", file.c_str(), error_.c_str());
    }
    if (error_.empty())
        error_ = bareName + " is in none of the library folders; the LD_LIBRARY_PATH entry " + unsafe
                 + " is relative or empty, and the working directory is never searched";
    qCWarning(lcModule, "Cannot load %s: %s", bareName.c_str(), error_.c_str());
    return false;
}

std::string Module::path() const
{
    link_map *map = nullptr;
    if (handle_ == nullptr || dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
        return {};
    return map->l_name;
}

void *Module::symbol(const char *name) const
{
    if (handle_ == nullptr)
        return nullptr;
    dlerror();
    return dlsym(handle_, name);
}

bool Module::unload()
{
    if (handle_ == nullptr)
        return false;
    void *const handle = std::exchange(handle_, nullptr);
    if (dlclose(handle) != 0) {
        const char *error = dlerror();
        qCWarning(lcModule, "Cannot release a library: %s", error != nullptr ? error : "unknown error");
        return false;
    }
    return true;
}
