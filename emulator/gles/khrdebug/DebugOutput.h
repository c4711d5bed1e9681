#pragma once
// The KHR_debug output of a context: store, filters and the library's own
// messages.
#include "gles/khrdebug/KhrDebugLog.h"
#include "gles/khrdebug/MessageStore.h"
