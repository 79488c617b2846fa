/* Pings a window as a window manager does (_NET_WM_PING) and prints how many
 * milliseconds its answer took; exit code 1 when none came within the time
 * given (default 5000 ms). A window that does not serve its events does not
 * answer, which is how desktops tell that a program hangs. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <time.h>

static double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: wm-ping WINDOW-ID [TIMEOUT-MS]\n");
        return 2;
    }
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const double limit = argc > 2 ? atof(argv[2]) : 5000.0;
    Display* display = XOpenDisplay(NULL);
    if (!display) return 2;
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    /* The answer goes to the root window, to whoever listens there. */
    XSelectInput(display, root, SubstructureNotifyMask);
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)ping;
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = (long)window;
    const double start = nowMs();
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display)) {
            XEvent answer;
            XNextEvent(display, &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                (Atom)answer.xclient.data.l[0] == ping && (Window)answer.xclient.data.l[2] == window) {
                printf("%.1f\n", nowMs() - start);
                XCloseDisplay(display);
                return 0;
            }
        }
        const double left = limit - (nowMs() - start);
        if (left <= 0) break;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        struct timeval wait = {(long)(left / 1000), (long)((long)left % 1000) * 1000};
        select(fd + 1, &fds, NULL, NULL, &wait);
    }
    printf("none\n");
    XCloseDisplay(display);
    return 1;
}
