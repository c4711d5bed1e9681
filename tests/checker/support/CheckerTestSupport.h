#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "checker/checks/check_results.h"

namespace vorn { namespace checker_test {

// A fresh directory under /tmp, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir; }
    std::string operator/(const std::string& relative) const { return dir + "/" + relative; }

private:
    std::string dir;
};

// Writes content, creating the parent directories.
void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
void copyTree(const std::string& from, const std::string& to);

// Minimal ELF identification plus e_type and e_machine (20 bytes).
std::string elfHeader(unsigned machine, bool littleEndian = true);
// A package root whose bin/vorn-cube is an ELF header of that machine.
void makeSampleProgram(const std::string& root, unsigned machine = 62);

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs a program (argv[0] is its path) in cwd with env changes applied to
// this process's environment: a value sets, nullopt unsets.
ProcessResult runProgram(const std::vector<std::string>& argv,
                         const std::map<std::string, std::optional<std::string>>& env = {},
                         const std::string& cwd = "");

// Runs fn in a forked child; the child's stdout and stderr go to *out.
int runChild(const std::function<int()>& fn, std::string* out);

// Results cross from a child to the test as tagged lines.
void printResults(const check::CheckResults& results);
void printFeatures(const check::Features& features);
std::vector<check::CheckResults::Result> parseResults(const std::string& out);
// name -> "{a, b} OR {c}" ("" when supported)
std::map<std::string, std::string> parseFeatures(const std::string& out);

// Loads a stub by path so that a later dlopen by its soname finds it.
bool preload(const std::string& path);

}} // namespace vorn::checker_test
