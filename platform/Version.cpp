#include "platform/Version.h"

namespace platform {

const char* getVersion() { return "3.0.4-2-d8a905"; }
const char* getProductName() { return "Vorn OpenGL ES Emulator"; }
const char* getVendorName() { return "ZRV Ltd"; }
const char* getVendorNameShort() { return "ZRV"; }

} // namespace platform
