#pragma once

namespace platform {

const char* getVersion();
const char* getProductName();
const char* getVendorName();
const char* getVendorNameShort();

} // namespace platform
