// The exported vornoc_ functions of the compiler library are defined in
// this translation unit; everything else comes from the vornoc_core archive.
#include "api/mem_pool.h"
