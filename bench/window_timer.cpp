// SPDX-License-Identifier: GPL-3.0-or-later
// Times a program from its start to its first top-level window being mapped on the X display,
// from the X server's own map event (no polling), and reports its peak resident memory a moment
// later, when the window has been painted.
//   kadrix-window-timer [--settle MS] [--timeout MS] PROGRAM [ARGUMENTS...]
// Prints "seconds=S cpu_seconds=C peak_kib=K" on success (C: the processor time the program had
// used when its window was mapped, in 10 ms steps); exits 1 when the program ends or no window
// appears within the timeout, and 2 on a usage or display error. The program is ended by SIGTERM.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

double Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The process id a window's owner put into _NET_WM_PID, or -1.
long WindowProcess(Display* display, Window window)
{
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success
        && data) {
        if (type == XA_CARDINAL && format == 32 && items == 1)
            pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

// VmHWM of a running process in KiB, or -1.
long PeakResidentKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// A window can be gone by the time it is asked about; that is no reason to stop.
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

// The processor time a running process has used so far (all its threads, those ended included),
// in seconds, or -1.
double ProcessorSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The fields after the command name, which is in parentheses and may hold spaces.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int number = 3; fields >> field; ++number) {
        if (number == 14)
            user = std::stoull(field);
        if (number == 15) {
            system = std::stoull(field);
            return double(user + system) / double(sysconf(_SC_CLK_TCK));
        }
    }
    return -1;
}

int Usage()
{
    std::fprintf(stderr, "usage: kadrix-window-timer [--settle MS] [--timeout MS] PROGRAM [ARGUMENTS...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int settleMs = 500;
    int timeoutMs = 60000;
    int first = 1;
    for (; first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0; first += 2) {
        if (std::strcmp(argv[first], "--settle") == 0)
            settleMs = std::atoi(argv[first + 1]);
        else if (std::strcmp(argv[first], "--timeout") == 0)
            timeoutMs = std::atoi(argv[first + 1]);
        else
            return Usage();
    }
    if (first >= argc)
        return Usage();

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "kadrix-window-timer: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreError);
    // Every window made a child of the root and mapped there is reported to us.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const double start = Now();
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[first], argv + first);
        std::perror("kadrix-window-timer: cannot start the program");
        _exit(127);
    }

    double mapped = -1;
    double processorAtMap = -1;
    const double deadline = start + timeoutMs / 1000.0;
    while (mapped < 0) {
        while (mapped < 0 && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect
                && WindowProcess(display, event.xmap.window) == long(child)) {
                mapped = Now();
                processorAtMap = ProcessorSeconds(child);
            }
        }
        if (mapped >= 0)
            break;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "kadrix-window-timer: the program ended before showing a window\n");
            return 1;
        }
        const double left = deadline - Now();
        if (left <= 0) {
            std::fprintf(stderr, "kadrix-window-timer: no window within %d ms\n", timeoutMs);
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return 1;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        // Short waits, so that a program that ends is noticed soon.
        poll(&connection, 1, left < 0.05 ? int(left * 1000) + 1 : 50);
    }

    usleep(useconds_t(settleMs) * 1000);
    const long peak = PeakResidentKib(child);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    XCloseDisplay(display);
    std::printf("seconds=%.4f cpu_seconds=%.2f peak_kib=%ld\n", mapped - start, processorAtMap, peak);
    return 0;
}
