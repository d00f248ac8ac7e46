/* Starts a program and measures the time until its first top-level window is mapped, and the
 * program's peak memory a moment later; then ends it. Prints "<milliseconds> <peak KiB>".
 * Usage: time_to_map PROGRAM [ARGUMENTS...] (a Windows program: wine-run PROGRAM.exe) */
#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static long PeakKiB(pid_t pid)
{
    char path[64], line[256];
    long kib = -1;
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    if ( !f )
        return -1;
    while ( fgets(line, sizeof line, f) )
        if ( strncmp(line, "VmHWM:", 6) == 0 )
            kib = strtol(line + 6, NULL, 10);
    fclose(f);
    return kib;
}

int main(int argc, char** argv)
{
    if ( argc < 2 )
        return 2;
    Display* display = XOpenDisplay(NULL);
    if ( !display )
        return 1;
    /* Listen before starting, so that no map can be missed. */
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const double start = Now();
    const pid_t pid = fork();
    if ( pid == 0 )
    {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    for ( ;; )
    {
        XEvent event;
        XNextEvent(display, &event);
        if ( event.type == MapNotify && !event.xmap.override_redirect )
            break;
    }
    const double shown = Now() - start;
    usleep(300000); /* the first paint and whatever the idle time brings */
    const long peak = PeakKiB(pid);
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    printf("%.1f %ld\n", shown, peak);
    return 0;
}
