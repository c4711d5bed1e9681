// The sample program draws its cube into a PNG file: through the system's
// native OpenGL ES as the reference, and through the package's client
// libraries, whose picture must match the reference within a tolerance.
#include "XDisplay.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Pixels lie row after row without padding, four bytes each, and at() checks no bounds. In a
// picture 256 wide, at(128, 128) points to byte (128 * 256 + 128) * 4 = 131584.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[size_t(y * width + x) * 4]; }
};

// The bytes are widened before the shift, so a first byte of 0x80 or more does not run into the
// sign bit of int. 00 00 01 00 gives 256.
uint32_t be32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Reads the files the sample writes: RGBA, stored deflate blocks, no filters.
bool readPng(const std::string& path, Image& image)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 8) {
        return false;
    }
    std::vector<unsigned char> zlib;
    // Starts behind the 8-byte signature. A chunk is length, type, data and checksum, 12 bytes
    // besides the data: an IHDR with 13 data bytes moves at from 8 to 33.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = be32(&file[at]);
        const std::string type(file.begin() + long(at + 4), file.begin() + long(at + 8));
        if (type == "IHDR") {
            image.width = int(be32(&file[at + 8]));
            image.height = int(be32(&file[at + 12]));
        } else if (type == "IDAT") {
            zlib.insert(zlib.end(), file.begin() + long(at + 8), file.begin() + long(at + 8 + length));
        }
        at += 12 + length;
    }
    std::vector<unsigned char> raw;
    // Skips the two-byte zlib header. A stored block has one flag byte, then the length and its
    // complement in two bytes each, so its data starts 5 bytes in; the length is little-endian,
    // unlike the chunk's.
    for (size_t at = 2; at + 5 <= zlib.size();) {
        const bool last = zlib[at] & 1;
        const size_t n = zlib[at + 1] | size_t(zlib[at + 2]) << 8;
        raw.insert(raw.end(), zlib.begin() + long(at + 5), zlib.begin() + long(at + 5 + n));
        at += 5 + n;
        if (last) {
            break;
        }
    }
    const size_t row = size_t(image.width) * 4 + 1;
    // Each row carries a leading filter byte, so 256 pixels take 1025 bytes. The exact size match
    // keeps the row slices below within raw.
    if (image.width <= 0 || raw.size() != row * size_t(image.height)) {
        return false;
    }
    // Drops the filter byte and appends the rest, so the image must come in empty.
    for (int y = 0; y < image.height; ++y) {
        image.rgba.insert(image.rgba.end(), raw.begin() + long(y * row + 1), raw.begin() + long((y + 1) * row));
    }
    return true;
}

// Runs the sample with extra environment; its exit status and last line.
int runCube(const std::string& environment, const std::string& png, std::string& message)
{
    const std::string command = environment + " " VORN_CUBE " --png " + png + " --angle 30 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 512> line{};
    // Each read overwrites the message, which leaves the last line, or the last piece of one
    // longer than 511 characters.
    while (pipe && fgets(line.data(), int(line.size()), pipe)) {
        message = line.data();
    }
    // A failed popen gives -1, which does not count as a normal exit, so the caller gets -1 as it
    // does after a signal.
    const int status = pipe ? pclose(pipe) : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VornCube, PictureMatchesTheNativeReference)
{
    // The sample runs as a child: it needs the display set before it starts.
    ASSERT_FALSE(vorn::test::ensureXDisplay().empty());
    std::string message;
    const std::string reference = ::testing::TempDir() + "cube_reference.png";
    ASSERT_EQ(0, runCube("LD_LIBRARY_PATH=" NATIVE_GLES_DIR, reference, message)) << message;
    Image native;
    ASSERT_TRUE(readPng(reference, native));
    ASSERT_EQ(256, native.width);
    const unsigned char* centre = native.at(128, 128);
    const unsigned char* corner = native.at(2, 2);
    EXPECT_GT(int(centre[0]) + centre[1], int(corner[0]) + corner[1] + 100) << "a lit cube on a dark background";

    // The stub library accepts every shader; the package's own judges them.
    std::vector<std::string> compilerDirs = {VORN_TEST_COMPILER_MANAGER_DIR};
#ifdef VORN_REAL_COMPILER_MANAGER_DIR
    compilerDirs.push_back(VORN_REAL_COMPILER_MANAGER_DIR);
#endif
    for (const std::string& compilerDir : compilerDirs) {
        SCOPED_TRACE(compilerDir);
        const std::string emulated = ::testing::TempDir() + "cube_emulated.png";
        // Both compiler directories use this file name; without the removal a run that wrote
        // nothing could pass on the previous picture.
        std::remove(emulated.c_str());
        ASSERT_EQ(0, runCube("VORN_EMULATOR_COMPILER_MANAGER_PATH=" + compilerDir, emulated, message)) << message;
        Image picture;
        ASSERT_TRUE(readPng(emulated, picture));
        ASSERT_EQ(native.width, picture.width);
        ASSERT_EQ(native.height, picture.height);
        size_t differing = 0;
        for (size_t i = 0; i < native.rgba.size(); i += 4) {
            // Alpha is not compared, and the break counts a pixel once however many channels are
            // off by more than 8.
            for (size_t c = 0; c < 3; ++c) {
                if (std::abs(int(native.rgba[i + c]) - int(picture.rgba[i + c])) > 8) {
                    ++differing;
                    break;
                }
            }
        }
        // For 256 by 256 pixels the integer division gives 655, so 654 differing pixels still
        // pass.
        EXPECT_LT(differing, native.rgba.size() / 4 / 100) << "more than 1% of the pixels differ";
    }
}

} // namespace
