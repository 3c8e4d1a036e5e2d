// What the Windows branch of the platform unit must get right: names outside the ANSI code
// page, long paths, reparse points and device names in confined writes, and the registry
// values as the Win32 API sees them. Each test ends in "Windows" and is skipped elsewhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "support/Options.h"
#include "support/Platform.h"
#include "support/Registry.h"
#include "tests/fixtures/Environment.h"
#include "tests/fixtures/Tempdir.h"

namespace {

#ifdef _WIN32

namespace fs = std::filesystem;

// Japanese, German and an emoji (a surrogate pair in UTF-16): no ANSI code page holds them all.
const std::string kWideName =
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E Gr\xC3\xBC\xC3\x9F"
    "e \xF0\x9F\x98\x80.txt";

std::string ReadAll(const std::string& path) {
    std::FILE* in = twPlatform::OpenFile(path, "rb");
    if (!in) return "<cannot open>";
    std::string bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
    std::fclose(in);
    return bytes;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((twPlatform::ToWide(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(twPlatform::FromWide(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

#endif

TEST(WindowsPlatform, NamesOutsideTheAnsiCodePageSurviveWindows) {
#ifndef _WIN32
    GTEST_SKIP() << "Windows only";
#else
    EXPECT_EQ(twPlatform::FromWide(twPlatform::ToWide(kWideName)), kWideName);
    EXPECT_EQ(twPlatform::ToWide("\xF0\x9F\x98\x80").size(), 2u);  // a surrogate pair

    TempDir dir;
    const std::string path = dir.Path() + "\\" + kWideName;
    std::FILE* out = twPlatform::OpenFile(path, "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("bytes\n", out);
    std::fclose(out);
    EXPECT_EQ(ReadAll(path), "bytes\n");  // binary: no CR added
    EXPECT_TRUE(twPlatform::PathExists(path));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{kWideName});

    // The confined writer takes the same names for folders and files.
    twPlatform::ConfinedFolder folder;
    std::string error;
    ASSERT_TRUE(folder.Open(dir.Path() + "\\out", &error)) << error;
    const std::string data = "confined";
    ASSERT_TRUE(folder.WriteFile(
        {kWideName, kWideName}, reinterpret_cast<const uint8_t*>(data.data()), data.size(), &error))
        << error;
    EXPECT_EQ(ReadAll(dir.Path() + "\\out\\" + kWideName + "\\" + kWideName), data);
    EXPECT_EQ(Names(dir.Path() + "\\out\\" + kWideName), std::vector<std::string>{kWideName});
#endif
}

TEST(WindowsPlatform, PathsLongerThanMaxPathWorkWindows) {
#ifndef _WIN32
    GTEST_SKIP() << "Windows only";
#else
    // Short paths only get Windows' separator.
    EXPECT_EQ(twPlatform::ToWidePath("C:/data/x.pak"), L"C:\\data\\x.pak");
    const std::string part(60, 'p');
    const std::string tail = "\\" + part + "\\" + part + "\\" + part + "\\" + part + "\\" + part;
    EXPECT_EQ(twPlatform::ToWidePath("D:\\games" + tail),
              twPlatform::ToWide("\\\\?\\D:\\games" + tail));
    EXPECT_EQ(twPlatform::ToWidePath("\\\\server\\share" + tail),
              twPlatform::ToWide("\\\\?\\UNC\\server\\share" + tail));
    EXPECT_EQ(twPlatform::ToWidePath("D:/games/./x/.." + tail),
              twPlatform::ToWide("\\\\?\\D:\\games" + tail));

    TempDir dir;
    const std::string deep = dir.Path() + tail;
    ASSERT_GT(deep.size(), static_cast<size_t>(MAX_PATH));
    ASSERT_TRUE(twPlatform::CreateFolders(deep));
    const std::string file = deep + "\\" + kWideName;
    std::FILE* out = twPlatform::OpenFile(file, "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("deep", out);
    std::fclose(out);
    EXPECT_EQ(ReadAll(file), "deep");
    EXPECT_TRUE(twPlatform::IsSameFile(file, deep + "\\.\\" + kWideName));
    EXPECT_TRUE(twPlatform::IsWritableFolder(deep));

    twPlatform::ConfinedFolder folder;
    std::string error;
    ASSERT_TRUE(folder.Open(deep, &error)) << error;
    const uint8_t byte = 7;
    EXPECT_TRUE(folder.WriteFile({part, part, "x.bin"}, &byte, 1, &error)) << error;
    EXPECT_EQ(ReadAll(deep + "\\" + part + "\\" + part + "\\x.bin"), std::string(1, '\x07'));
#endif
}

TEST(WindowsPlatform, ConfinedWritesRefuseDeviceNamesStreamsAndTrailingDotsWindows) {
#ifndef _WIN32
    GTEST_SKIP() << "Windows only";
#else
    TempDir dir;
    twPlatform::ConfinedFolder folder;
    std::string error;
    ASSERT_TRUE(folder.Open(dir.Path(), &error)) << error;
    const uint8_t byte = 1;
    const std::vector<std::vector<std::string> > refused = {
        {"CON"},   {"sub", "nul.txt"}, {"COM1", "x"}, {"lpt9.log"},   {"file.txt:hidden"},
        {"name."}, {"name "},          {"a:b", "c"},  {"sub", "x<y"},
    };
    for (const auto& components : refused) {
        EXPECT_FALSE(folder.WriteFile(components, &byte, 1, &error)) << components.back();
        EXPECT_NE(error.find("Unsafe name"), std::string::npos) << error;
    }
    EXPECT_TRUE(Names(dir.Path()).empty());
    // A file already there is replaced, never appended to or written through.
    dir.Write("kept.txt", "old contents");
    ASSERT_TRUE(folder.WriteFile({"kept.txt"}, &byte, 1, &error)) << error;
    EXPECT_EQ(ReadAll(dir.File("kept.txt")), std::string(1, '\x01'));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"kept.txt"});
#endif
}

TEST(WindowsPlatform, ConfinedWritesNeverFollowReparsePointsWindows) {
#ifndef _WIN32
    GTEST_SKIP() << "Windows only";
#else
    TempDir dir;
    TempDir outside;
    const std::wstring link = twPlatform::ToWide(dir.Path() + "\\linked");
    const std::wstring fileLink = twPlatform::ToWide(dir.Path() + "\\file.txt");
    outside.Write("victim.txt", "untouched");
    const DWORD unprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    if (!CreateSymbolicLinkW(link.c_str(), twPlatform::ToWide(outside.Path()).c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged) ||
        !twPlatform::IsLink(dir.Path() + "\\linked")) {
        GTEST_SKIP() << "this system does not let the test create a symbolic link (error "
                     << GetLastError() << ")";
    }
    twPlatform::ConfinedFolder folder;
    std::string error;
    ASSERT_TRUE(folder.Open(dir.Path(), &error)) << error;
    const uint8_t byte = 1;
    EXPECT_FALSE(folder.WriteFile({"linked", "victim.txt"}, &byte, 1, &error));
    EXPECT_NE(error.find("is a link or not a folder"), std::string::npos) << error;
    EXPECT_FALSE(folder.WriteFile({"linked", "new.txt"}, &byte, 1, &error));
    EXPECT_EQ(ReadAll(outside.File("victim.txt")), "untouched");
    EXPECT_FALSE(fs::exists(fs::u8path(outside.File("new.txt"))));
    EXPECT_TRUE(twPlatform::IsLink(dir.Path() + "\\linked"));

    // A file link at the final name is replaced by the file, the target stays as it was.
    if (CreateSymbolicLinkW(fileLink.c_str(),
                            twPlatform::ToWide(outside.File("victim.txt")).c_str(), unprivileged)) {
        ASSERT_TRUE(folder.WriteFile({"file.txt"}, &byte, 1, &error)) << error;
        EXPECT_FALSE(GetFileAttributesW(fileLink.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
        EXPECT_EQ(ReadAll(outside.File("victim.txt")), "untouched");
    }
#endif
}

// The options are registry values of the Parts' types, as the Win32 API reads them.
TEST(WindowsPlatform, OptionsAreTypedRegistryValuesWindows) {
#ifndef _WIN32
    GTEST_SKIP() << "Windows only";
#else
    DeleteRegistryTree(kOptionsRegistryKey);
    const std::wstring key = L"software\\tarnwell\\Tovrel";
    localOptions = localOptions_t{};
    LoadOptions();
    localOptions.lastPAKDir = "C:\\Spiele\\" + kWideName + "\\";
    localOptions.galleryView = true;
    localOptions.mainForm = {10, -1, 800, 600, 2};
    SaveOptions();

    wchar_t text[512];
    DWORD size = sizeof text;
    DWORD type = 0;
    ASSERT_EQ(
        RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"lastPAKDir", RRF_RT_ANY, &type, text, &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(twPlatform::FromWide(text), localOptions.lastPAKDir);
    const auto number = [&](const wchar_t* name, DWORD* value) {
        DWORD bytes = sizeof *value;
        DWORD kind = 0;
        const LSTATUS status =
            RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &kind, value, &bytes);
        return status == ERROR_SUCCESS && kind == REG_DWORD && bytes == 4;
    };
    DWORD value = 0;
    EXPECT_TRUE(number(L"galleryView", &value));
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(number(L"fullyExpandTree", &value));
    EXPECT_TRUE(number(L"useSystemIcons", &value));
    EXPECT_TRUE(number(L"mainForm.left", &value));
    EXPECT_EQ(value, 0xFFFFFFFFu);  // -1 as its two's complement
    EXPECT_TRUE(number(L"mainForm.WindowState", &value));
    EXPECT_EQ(value, 2u);

    // Values of the wrong type read as their defaults, field by field.
    HKEY handle = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_WRITE, &handle), ERROR_SUCCESS);
    const DWORD one = 1;
    const unsigned long long wide = 5;
    const wchar_t digits[] = L"1";
    RegSetValueExW(handle, L"lastPAKDir", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegSetValueExW(handle, L"galleryView", 0, REG_SZ, reinterpret_cast<const BYTE*>(digits),
                   sizeof digits);
    RegSetValueExW(handle, L"mainForm.top", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&wide), 8);
    RegSetValueExW(handle, L"mainForm.width", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&one),
                   4);
    RegCloseKey(handle);
    LoadOptions();
    EXPECT_EQ(localOptions.lastPAKDir, "");
    EXPECT_FALSE(localOptions.galleryView);
    EXPECT_EQ(localOptions.mainForm.top, -1);
    EXPECT_EQ(localOptions.mainForm.width, -1);
    EXPECT_EQ(localOptions.mainForm.height, 600);  // the others keep their values
    DeleteRegistryTree(kOptionsRegistryKey);
#endif
}

}  // namespace
