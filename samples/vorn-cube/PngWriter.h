#pragma once
#include <string>
#include <vector>

namespace vorn {

// Writes 8-bit RGBA rows as a PNG file (stored, uncompressed deflate blocks);
// bottomUp takes the rows in glReadPixels order.
bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba, bool bottomUp);

} // namespace vorn
