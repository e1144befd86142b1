// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a program and reports how long it took until its first top-level
// window was mapped, then ends it and reports its peak resident memory.
// Usage: bench_mapwatch [--linger MS] -- PROGRAM [ARGS...]
// Prints "map_ms=<ms> maxrss_kb=<kB>" on success. Run it on a display with no
// window manager, so a top-level map reaches the root window's listeners.
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

int main(int argc, char **argv)
{
    int linger = 500;
    int first = 1;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--linger") == 0 && first + 1 < argc)
            linger = std::atoi(argv[++first]);
        else if (std::strcmp(argv[first], "--") == 0) {
            ++first;
            break;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--linger MS] -- PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot connect to the X display\n");
        return 1;
    }
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owner(connection, xcb_disconnect);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        execvp(argv[first], argv + first);
        std::perror("execvp");
        _exit(127);
    }

    double mapMs = -1;
    pollfd pfd{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (mapMs < 0) {
        const auto waited = std::chrono::steady_clock::now() - start;
        const int left = 20000 - int(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count());
        if (left <= 0 || poll(&pfd, 1, left) <= 0)
            break;
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY && mapMs < 0)
                mapMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::free(event);
        }
        if (xcb_connection_has_error(connection))
            break;
    }
    if (mapMs >= 0)
        usleep(useconds_t(linger) * 1000);
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0)
        return 1;
    if (mapMs < 0) {
        std::fprintf(stderr, "no window was mapped\n");
        return 1;
    }
    std::printf("map_ms=%.1f maxrss_kb=%ld\n", mapMs, usage.ru_maxrss);
    return 0;
}
