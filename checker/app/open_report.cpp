#include "checker/app/open_report.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <iostream>

extern char** environ;

namespace vorn_checker {

int openReport(const std::string& path)
{
    // The path goes to xdg-open as one argument: no shell ever sees it.
    std::string program = "xdg-open";
    std::string argument = path;
    char* argv[] = {&program[0], &argument[0], nullptr};
    pid_t child = 0;
    int error = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        std::cerr << "Could not start xdg-open: " << std::strerror(error) << std::endl;
        return 127;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            std::cerr << "Could not wait for xdg-open: " << std::strerror(errno) << std::endl;
            return 127;
        }
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 127;
}

} // namespace vorn_checker
