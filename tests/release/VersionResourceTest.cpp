// The version resource of the built Zarvok.asi, as Windows shows it in the file's
// properties: read without loading the plugin (which would bind the engine).
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Copies a file's version resource into memory once, then looks up its numeric fixed part and its
// named strings in that copy. An empty block stands for a file that could not be read or has no
// such resource; both tests assert on that first, and the lookups check it again. Pointers from
// Fixed() point into block, so they must not outlive the object.
struct VersionInfo {
    std::vector<char> block;

    explicit VersionInfo(const std::string& path) {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        if (size == 0)
            return;
        block.resize(size);
        // A failed read drops the zero-filled buffer, so it looks the same to callers as no
        // resource.
        if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data()))
            block.clear();
    }

    const VS_FIXEDFILEINFO* Fixed() {
        void* value = nullptr;
        UINT length = 0;
        if (block.empty() || !VerQueryValueA(block.data(), "\\", &value, &length) ||
            length < sizeof(VS_FIXEDFILEINFO))
            return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(value);
    }

    // The named string of the first language and code page the resource lists.
    std::string String(const char* name) {
        void* value = nullptr;
        UINT length = 0;
        // One translation entry is two WORDs, language then code page, hence at least 4 bytes.
        if (block.empty() ||
            !VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) ||
            length < 4)
            return "<no translation>";
        const WORD* translation = static_cast<const WORD*>(value);
        char query[128];
        // Four hex digits each, zero-padded: language 0x0409 with code page 0x04B0 asks for
        // \StringFileInfo\040904b0\ProductName.
        std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", translation[0],
                      translation[1], name);
        // The placeholder makes the comparison fail with the missing string's name in the output.
        if (!VerQueryValueA(block.data(), query, &value, &length) || length == 0)
            return "<no " + std::string(name) + ">";
        return static_cast<const char*>(value);
    }
};

const std::string PluginPath = WinPath(ZARVOK_PLUGIN_FILE);
// Two 16-bit halves each: version 1.2.3 gives 0x00010002 here and 0x00030000 below, the fourth
// part being 0.
constexpr DWORD VersionMS = (ZARVOK_VERSION_MAJOR << 16) | ZARVOK_VERSION_MINOR;
constexpr DWORD VersionLS = ZARVOK_VERSION_PATCH << 16;

} // namespace

TEST(VersionResource, FixedPartCarriesTheProjectVersionAndNoDate) {
    VersionInfo info(PluginPath);
    ASSERT_FALSE(info.block.empty()) << "no version resource in " << PluginPath;
    const VS_FIXEDFILEINFO* fixed = info.Fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, VersionMS);
    EXPECT_EQ(fixed->dwFileVersionLS, VersionLS);
    EXPECT_EQ(fixed->dwProductVersionMS, VersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, VersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    // Only flags that the mask marks as valid count.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);
    EXPECT_EQ(fixed->dwFileDateMS, 0u);
    EXPECT_EQ(fixed->dwFileDateLS, 0u);
}

TEST(VersionResource, StringsNameTheProductAndItsVersion) {
    VersionInfo info(PluginPath);
    ASSERT_FALSE(info.block.empty()) << "no version resource in " << PluginPath;
    EXPECT_EQ(info.String("ProductName"), "Zarvok");
    EXPECT_EQ(info.String("FileVersion"), ZARVOK_VERSION);
    EXPECT_EQ(info.String("ProductVersion"), ZARVOK_VERSION);
    EXPECT_EQ(info.String("OriginalFilename"), "Zarvok.asi");
    // The literals join at compile time, so ZARVOK_DESCRIPTION must expand to a string literal.
    EXPECT_EQ(info.String("FileDescription"),
              "Zarvok: " ZARVOK_DESCRIPTION " (ScriptDragon plugin)");
}
