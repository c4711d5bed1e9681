/*
 * Builds file trees for tests, runs programs and functions in child processes, and carries check
 * results back as text. runProgram forks and executes a program, drain collects its two output
 * pipes until both close, and waitFor then turns the wait status into one number. For runChild,
 * the function in the child calls printResults or printFeatures, and the test hands the captured
 * output to parseResults or parseFeatures. Both sides share the line format, so a change to tags,
 * field counts or escaping must be made in printer and parser together.
 */
#include "CheckerTestSupport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "XDisplay.h"

namespace fs = std::filesystem;

namespace vorn { namespace checker_test {

TempDir::TempDir()
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vorn-checker-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    dir = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

void writeFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string; use fileExists to tell the two apart.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool fileExists(const std::string& path)
{
    return fs::exists(path);
}

void copyTree(const std::string& from, const std::string& to)
{
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string elfHeader(unsigned machine, bool littleEndian)
{
    std::string header(20, '\0');
    header[0] = 0x7F, header[1] = 'E', header[2] = 'L', header[3] = 'F';
    header[4] = 2;
    // Byte 4 marks a 64-bit file, byte 5 the byte order (1 little, 2 big) and byte 6 the ELF
    // version.
    header[5] = littleEndian ? 1 : 2;
    header[6] = 1;
    // Only the low 16 bits of machine are kept. For 62 (0x3E), bytes 18 and 19 are 3E 00 in
    // little-endian and 00 3E in big-endian.
    unsigned char lo = machine & 0xFF, hi = (machine >> 8) & 0xFF;
    header[18] = static_cast<char>(littleEndian ? lo : hi);
    header[19] = static_cast<char>(littleEndian ? hi : lo);
    return header;
}

void makeSampleProgram(const std::string& root, unsigned machine)
{
    writeFile(root + "/bin/vorn-cube", elfHeader(machine));
}

namespace {

void drain(int outFd, int errFd, std::string& out, std::string& err)
{
    // Both pipes are polled together: reading one to its end first could hang once the child fills
    // the other and blocks.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            // A closed write end may report POLLHUP without POLLIN; the read then returns 0, which
            // retires the pipe.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                // poll skips entries with a negative descriptor, so the other pipe can go on
                // alone.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? out : err).append(buffer, static_cast<size_t>(n));
            }
        }
    }
}

int waitFor(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child killed by signal 9 gives 137.
    return 128 + WTERMSIG(status);
}

} // namespace

ProcessResult runProgram(const std::vector<std::string>& argv,
                         const std::map<std::string, std::optional<std::string>>& env, const std::string& cwd)
{
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]), close(outPipe[1]), close(errPipe[0]), close(errPipe[1]);
        int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0)
            dup2(devNull, 0);
        // Applied after the fork, so the test process keeps its own environment.
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // The directory changes before execv, so a relative argv[0] is resolved against cwd.
        // Status 126 means chdir failed and 127 that execv failed, unless the program itself exits
        // with those values.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent must drop its write ends before drain, or the pipes would never reach end of
    // file.
    close(outPipe[1]);
    close(errPipe[1]);
    ProcessResult result;
    // Draining comes before waiting, since a child blocked on a full pipe would never exit.
    drain(outPipe[0], errPipe[0], result.out, result.err);
    result.status = waitFor(pid);
    return result;
}

namespace {
// Turns the untyped argument that runChild passes back into the std::function and calls it.
int trampoline(void* fn)
{
    return (*static_cast<const std::function<int()>*>(fn))();
}

std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

std::string unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a backslash followed by n or t is decoded; other backslashes, including one at the
        // end, stay as they are.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 't')) {
            out += text[i + 1] == 'n' ? '\n' : '\t';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Empty fields are kept: a RESULT line ending in a tab still yields four parts, so a result with
// no resolution is parsed.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return parts;
        start = tab + 1;
    }
}
} // namespace

int runChild(const std::function<int()>& fn, std::string* out)
{
    return vorn::test::runInChild(trampoline, const_cast<std::function<int()>*>(&fn), out);
}

void printResults(const check::CheckResults& results)
{
    for (const auto& r : results.getResults())
        std::printf("RESULT\t%d\t%s\t%s\n", static_cast<int>(r.type), escape(r.message).c_str(),
                    escape(r.resolution).c_str());
    std::fflush(stdout);
}

void printFeatures(const check::Features& features)
{
    for (const auto& [name, alternatives] : features) {
        std::string text;
        for (const auto& alternative : alternatives) {
            if (!text.empty())
                text += " OR ";
            std::string names;
            for (const auto& n : alternative)
                names += (names.empty() ? "" : ", ") + n;
            // An empty group prints as {}, while a feature with no groups leaves text empty.
            text += "{" + names + "}";
        }
        std::printf("FEATURE\t%s\t%s\n", name.c_str(), text.c_str());
    }
    std::fflush(stdout);
}

std::vector<check::CheckResults::Result> parseResults(const std::string& out)
{
    std::vector<check::CheckResults::Result> results;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        auto parts = fields(line);
        // Other lines are skipped, so ordinary output of the child may be mixed in.
        if (parts.size() == 4 && parts[0] == "RESULT")
            results.push_back({static_cast<check::CheckResults::Type>(std::stoi(parts[1])), unescape(parts[2]),
                               unescape(parts[3])});
    }
    return results;
}

std::map<std::string, std::string> parseFeatures(const std::string& out)
{
    std::map<std::string, std::string> features;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        auto parts = fields(line);
        if (parts.size() == 3 && parts[0] == "FEATURE")
            features[parts[1]] = parts[2];
    }
    return features;
}

bool preload(const std::string& path)
{
    // The handle is never closed, so the library stays loaded for the rest of the process.
    // RTLD_NOW makes an unresolved function fail here and not at its first call.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL) != nullptr;
}

}} // namespace vorn::checker_test
