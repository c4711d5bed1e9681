/*
 * Finds or starts an X server for tests and runs test code in forked children. ensureXDisplay
 * prefers an existing DISPLAY; otherwise startXvfb launches a server, learns its number through a
 * pipe and registers stopXvfb to end it at exit. The server's pid is kept in a global shared by
 * those two functions.
 */
#include "XDisplay.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

namespace vorn { namespace test {

namespace {
pid_t g_xvfb = 0;

void stopXvfb()
{
    if (g_xvfb > 0) {
        kill(g_xvfb, SIGTERM);
        waitpid(g_xvfb, nullptr, 0);
        g_xvfb = 0;
    }
}

std::string startXvfb()
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    pid_t pid = fork();
    if (pid < 0)
        return "";
    if (pid == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        // The write end stays open across exec, and its descriptor number tells Xvfb where to
        // report.
        char fdText[16];
        snprintf(fdText, sizeof fdText, "%d", fds[1]);
        // No reset when the last client leaves: a test that closes its
        // connection and opens another would race the server's restart.
        execlp("Xvfb", "Xvfb", "-displayfd", fdText, "-noreset", "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "+extension", "GLX", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Without this close the parent would hold the pipe open itself and never see end of file if
    // Xvfb failed to start.
    close(fds[1]);
    std::string number;
    // The 20-second limit applies to each wait for a byte. Digits 99 and a newline become ":99".
    pollfd p{fds[0], POLLIN, 0};
    // Xvfb writes the display number once it accepts connections.
    while (poll(&p, 1, 20000) > 0) {
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return "";
    }
    g_xvfb = pid;
    atexit(stopXvfb);
    return ":" + number;
}
} // namespace

std::string ensureXDisplay()
{
    // Serialises callers so that two threads cannot each start a server.
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    const char* d = getenv("DISPLAY");
    if (d && *d)
        return d;
    std::string name = startXvfb();
    if (!name.empty())
        setenv("DISPLAY", name.c_str(), 1);
    return name;
}

_XDisplay* openXDisplay(const char* name)
{
    for (int attempt = 0;; ++attempt) {
        if (Display* display = XOpenDisplay(name))
            return display;
        // 100 pauses of 20 ms make the two seconds.
        if (attempt == 100)
            return nullptr;
        usleep(20000);
    }
}

int runInChild(int (*fn)(void*), void* arg, std::string* out)
{
    int fds[2] = {-1, -1};
    if (out && pipe(fds) != 0)
        return -1;
    // Output still buffered at the fork would be written by both processes.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (out) {
            close(fds[0]);
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[1]);
        }
        int rc = fn(arg);
        fflush(stdout);
        fflush(stderr);
        // _exit skips the inherited atexit handlers; stopXvfb would otherwise kill the parent's
        // server.
        _exit(rc);
    }
    if (out) {
        close(fds[1]);
        char buf[4096];
        ssize_t n;
        // Drains the pipe before waiting, since a child blocked on a full pipe would never exit.
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            out->append(buf, static_cast<size_t>(n));
        close(fds[0]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child killed by SIGSEGV (11) gives 139.
    return 128 + WTERMSIG(status);
}

}} // namespace vorn::test
