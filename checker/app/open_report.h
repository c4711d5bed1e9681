#pragma once
#include <string>

namespace vorn_checker {

// Runs "xdg-open <path>" without a shell and waits for it. Returns its exit
// status; 128 + the signal when it was killed; 127 when it cannot be started
// (after a message on standard error). So any failure reads as non-zero.
int openReport(const std::string& path);

} // namespace vorn_checker
