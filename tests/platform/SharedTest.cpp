/*
 * Exercises the ELF header reader, the dynamic library wrapper and the filename and time helpers
 * against real files and the real loader. The header tests build byte strings with elfHeader,
 * store them through writeTemp and unlink each file after its check. The library tests need
 * libm.so.6 and a small library whose path comes from the VORN_TINYLIB_PATH macro; one of them
 * changes the working directory for a while and must change it back.
 */
#include "platform/Shared.h"
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <cstdio>
#include <fstream>
#include <regex>
#include <unistd.h>

namespace {

std::string writeTemp(const std::string& bytes)
{
    // mkstemp replaces the X characters in place, so this has to be a writable array. The caller
    // unlinks the file.
    char name[] = "/tmp/vorn-elf-XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    return name;
}

// m0 and m1 go to offsets 18 and 19 in file order, so code 62 is passed as (62, 0) for
// little-endian and (0, 62) for big-endian. The length checks let a caller build a header cut off
// before those bytes.
std::string elfHeader(unsigned char encoding, unsigned char m0, unsigned char m1, size_t length = 64)
{
    std::string h(length, '\0');
    const char ident[] = {0x7F, 'E', 'L', 'F', 1};
    for (size_t i = 0; i < sizeof ident && i < length; ++i)
        h[i] = ident[i];
    if (length > 5)
        h[5] = static_cast<char>(encoding);
    if (length > 19) {
        h[18] = static_cast<char>(m0);
        h[19] = static_cast<char>(m1);
    }
    return h;
}

TEST(ElfArchitecture, RealProgramIsAmd64)
{
    // Holds only where /bin/true is itself an x86-64 program.
    EXPECT_EQ(shared::getArchitectureCode("/bin/true"), 62u);
    EXPECT_EQ(shared::getArchitectureName("/bin/true"), "amd64");
}

TEST(ElfArchitecture, CraftedHeaders)
{
    // Codes 3 and 62 have names; the others here come back as decimal text. With encoding 1 the
    // bytes 0x34, 0x12 give 0x1234 = 4660, while encoding 2 reads 0x00, 0x14 as 20. 183 is above
    // 127, so it catches bytes read as signed.
    struct Case {
        const char* what;
        std::string bytes;
        const char* name;
    } cases[] = {
        {"i386 little-endian", elfHeader(1, 3, 0), "i386"},
        {"big-endian 0x0014", elfHeader(2, 0x00, 0x14), "20"},
        {"any non-1 encoding reads big-endian", elfHeader(0, 0x00, 62), "amd64"},
        {"high low byte", elfHeader(1, 183, 0), "183"},
        {"two-byte code", elfHeader(1, 0x34, 0x12), "4660"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = writeTemp(c.bytes);
        EXPECT_EQ(shared::getArchitectureName(path), c.name);
        unlink(path.c_str());
    }
}

TEST(ElfArchitecture, NotElfTruncatedAndMissing)
{
    // The literal is split because E is a hex digit and would join the \x7f escape. The 19-byte
    // header has good magic but ends before offset 19, and it must be rejected with the same
    // message as plain text and an empty file.
    for (std::string bytes : {std::string("hello world, not an ELF file"), std::string("\x7f" "EL"),
                              elfHeader(1, 62, 0, 19), std::string()}) {
        std::string path = writeTemp(bytes);
        try {
            shared::getArchitectureCode(path);
            ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
        } catch (const shared::BadFileType& e) {
            EXPECT_EQ(std::string(e.what()), "No ELF magic number in " + path);
        }
        unlink(path.c_str());
    }
    try {
        shared::getArchitectureName("/nonexistent/vorn/file");
        ADD_FAILURE();
    } catch (const shared::CantOpenFile& e) {
        EXPECT_STREQ(e.what(), "Could not open /nonexistent/vorn/file");
    }
}

TEST(SharedLibrary, MissingLibraryKeepsNameAndLoaderText)
{
    std::string error;
    platform::SharedLibrary lib("libvorn-does-not-exist.so", &error);
    EXPECT_FALSE(lib.isValid());
    EXPECT_EQ(lib.getSharedLibraryName(), "libvorn-does-not-exist.so");
    EXPECT_NE(error.find("libvorn-does-not-exist.so"), std::string::npos) << error;
    // On a library that failed to load, lookups return null or an empty string and leave the
    // caller's error text alone.
    std::string untouched = "unchanged";
    EXPECT_EQ(lib.getPointer("cos", &untouched), nullptr);
    EXPECT_EQ(untouched, "unchanged");
    EXPECT_EQ(lib.getFilename("cos", &untouched), "");
}

TEST(SharedLibrary, SymbolsAndFiles)
{
    std::string error;
    platform::SharedLibrary lib("libm.so.6", &error);
    ASSERT_TRUE(lib.isValid()) << error;
    void* p = lib.getPointer("cos", &error);
    ASSERT_NE(p, nullptr);
    // Calling through the pointer shows that it is the real cosine, not just some non-null
    // address.
    EXPECT_EQ(reinterpret_cast<double (*)(double)>(p)(0.0), 1.0);
    EXPECT_EQ(lib.getPointer("vorn_no_such_symbol", &error), nullptr);
    EXPECT_NE(error.find("vorn_no_such_symbol"), std::string::npos) << error;
    // The library was opened by bare name, yet the reported file must be an absolute path.
    std::string file = lib.getFilename("cos", nullptr);
    EXPECT_EQ(file[0], '/');
    EXPECT_NE(file.find("libm"), std::string::npos) << file;
}

TEST(SharedLibrary, FirstBestFromList)
{
    // A name that fails to load is passed over, and the object takes the name that worked. If none
    // loads, the name stays empty.
    platform::SharedLibrary second(std::vector<std::string>{"libvorn-nope.so", "libm.so.6"});
    EXPECT_TRUE(second.isValid());
    EXPECT_EQ(second.getSharedLibraryName(), "libm.so.6");
    platform::SharedLibrary none(std::vector<std::string>{"libvorn-nope.so", "libvorn-nope2.so"});
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.getSharedLibraryName(), "");
    platform::SharedLibrary empty(std::vector<std::string>{});
    EXPECT_FALSE(empty.isValid());
}

TEST(SharedLibrary, ReleaseClosesOnceAndDestructionKeepsLoaded)
{
    // RTLD_NOLOAD yields a handle only for a library that is already mapped, so a non-null result
    // after the inner scope shows that the destructor did not unload it.
    const std::string path = VORN_TINYLIB_PATH;
    {
        platform::SharedLibrary lib(path, nullptr);
        ASSERT_TRUE(lib.isValid());
    }
    // Never released: still loaded.
    EXPECT_NE(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);

    platform::SharedLibrary lib(path, nullptr);
    lib.release();
    EXPECT_FALSE(lib.isValid());
    // A repeated release must be harmless, and lookups afterwards give null.
    lib.release();
    EXPECT_EQ(lib.getPointer("vorn_tinylib_answer", nullptr), nullptr);
}

TEST(SharedFilename, RelativeLoaderPathAndOutsideAddress)
{
    const std::string path = VORN_TINYLIB_PATH;
    std::string dir = path.substr(0, path.rfind('/'));
    std::string base = path.substr(path.rfind('/') + 1);
    // With a null buffer getcwd allocates the result, hence the free below.
    char* old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // The ./ prefix gives the loader a relative path. getFilename runs before the directory is
    // restored, while that path still resolves, and must return an absolute one.
    platform::SharedLibrary lib("./" + base, nullptr);
    ASSERT_TRUE(lib.isValid());
    std::string file = lib.getFilename("vorn_tinylib_answer", nullptr);
    ASSERT_EQ(chdir(old), 0);
    free(old);
    EXPECT_EQ(file[0], '/');
    EXPECT_NE(file.find(base), std::string::npos) << file;
    EXPECT_EQ(shared::getFilename(nullptr), "");
    // A stack address lies in no loaded module, so there is no filename to report.
    int onStack = 0;
    EXPECT_EQ(shared::getFilename(&onStack), "");
}

TEST(SharedUtilities, LibraryNameAndUtcTime)
{
    EXPECT_EQ(shared::getPlatformLibraryName("EGL"), "libEGL.so");
    std::string t = shared::getUtcTime();
    // regex_match must cover the whole string, so this checks the format but not the time itself.
    EXPECT_TRUE(std::regex_match(t, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << t;
}

} // namespace
