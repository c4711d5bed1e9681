// The shared library's own translation unit. The exported vornoc_ functions
// live in the core archive (vornoc_api.cpp), which is linked in whole so
// that tests can call them without the loader.
#include "api/vornoc.h"
