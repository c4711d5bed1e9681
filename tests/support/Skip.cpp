/*
 * Reads CI from the environment; the match is exact, so TRUE counts as false.
 */
#include "Skip.h"

#include <cstdlib>
#include <cstring>

namespace vorn { namespace test {

bool underCi()
{
    const char* ci = std::getenv("CI");
    return ci && (std::strcmp(ci, "true") == 0 || std::strcmp(ci, "1") == 0);
}

}} // namespace vorn::test
