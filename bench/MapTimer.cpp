// tarn-map-timer: the time from starting a program to the first window it
// maps on the X server, as a user sees a window appear.
//
//   tarn-map-timer [--title TEXT] [--timeout SECONDS] -- PROGRAM [ARGS...]
//
// Prints the milliseconds from just before exec to the MapNotify of the first
// top-level window (whose title holds TEXT, when given), then ends the
// program and everything it started. Exits 1 when no such window was mapped
// within the time-out.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// The window's title (_NET_WM_NAME, else WM_NAME), as bytes.
std::string titleOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t netWmName, xcb_atom_t utf8)
{
    for (const auto& [property, type] : {std::pair{netWmName, utf8}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr);
        if (!reply)
            continue;
        std::string title(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        std::free(reply);
        if (!title.empty())
            return title;
    }
    return {};
}

int usage()
{
    std::fputs("usage: tarn-map-timer [--title TEXT] [--timeout SECONDS] -- PROGRAM [ARGS...]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    std::string title;
    int timeoutSeconds = 30;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--title" && i + 1 < argc)
            title = argv[++i];
        else if (arg == "--timeout" && i + 1 < argc)
            timeoutSeconds = std::atoi(argv[++i]);
        else if (arg == "--") {
            ++i;
            break;
        } else
            return usage();
    }
    if (i >= argc)
        return usage();

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fputs("tarn-map-timer: cannot connect to the X server (DISPLAY)\n", stderr);
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* error = xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask));
    if (error) {
        std::fputs("tarn-map-timer: cannot watch the root window\n", stderr);
        return 2;
    }
    const xcb_atom_t netWmName = internAtom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("tarn-map-timer: fork");
        return 2;
    }
    if (child == 0) {
        // A group of its own, so that helper processes end with it.
        setpgid(0, 0);
        execvp(argv[i], argv + i);
        std::perror("tarn-map-timer: exec");
        _exit(127);
    }
    setpgid(child, child);

    double ms = -1;
    const Clock::time_point deadline = start + std::chrono::seconds(timeoutSeconds);
    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (ms < 0 && Clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY && ms < 0) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                const Clock::time_point at = Clock::now();
                if (!map->override_redirect &&
                    (title.empty() || titleOf(c, map->window, netWmName, utf8).find(title) != std::string::npos))
                    ms = std::chrono::duration<double, std::milli>(at - start).count();
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c))
            break;
        if (ms < 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (poll(&pfd, 1, static_cast<int>(std::max<long long>(left, 0))) < 0 && errno != EINTR)
                break;
        }
    }

    kill(-child, SIGTERM);
    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited == 50)
            kill(-child, SIGKILL);
        usleep(20000);
    }
    xcb_disconnect(c);
    if (ms < 0) {
        std::fputs("tarn-map-timer: no window was mapped in time\n", stderr);
        return 1;
    }
    std::printf("%.1f\n", ms);
    return 0;
}
