#include "support/Windowsnames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The same answers on every platform: an archive extracts to the same files everywhere.
TEST(Windowsnames, RefusesWhatWindowsWouldNotGiveBack) {
    const char* refused[] = {
        "CON",
        "con",
        "Con.txt",
        "PRN",
        "AUX.dat",
        "NUL",
        "nul.tar.gz",
        "COM1",
        "com9.log",
        "LPT1",
        "lpt5.txt",
        "COM0",
        "CON .txt",
        "NUL  ",
        "COM\xC2\xB9",
        "LPT\xC2\xB3.txt",
        "CONIN$",
        "conout$.x",  // devices, any case and extension
        "name.",
        "name ",
        "name. .",
        ".",
        "..",
        "",  // Windows drops trailing dots/spaces
        "file.txt:stream",
        "c:",
        "a:b",  // streams and drives
        "a<b",
        "a>b",
        "a\"b",
        "a|b",
        "a?b",
        "a*b",
        "a\\b",
        "a/b",
        "tab\there",
        "\x1f",
    };
    for (const char* name : refused) {
        twFailures::Failure reason;
        EXPECT_FALSE(IsSafeWindowsName(name, &reason)) << name;
        EXPECT_TRUE(reason) << name;
    }
    EXPECT_FALSE(IsSafeWindowsName(std::string("nul\0byte", 8), nullptr));
}

TEST(Windowsnames, TakesOrdinaryAndNonAsciiNames) {
    const char* taken[] = {
        "readme.txt",
        "CONSOLE",
        "console.log",
        "COM10",
        "LPT",
        "COMA",
        "com1x.txt",
        "NULL",
        "AUXILIARY.dat",
        "xCON",
        ".hidden",
        "a.b.c",
        "name .txt",
        " leading space",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.png",  // Japanese
        "Gr\xC3\xBC\xC3\x9F"
        "e.txt",                   // German
        "\xF0\x9F\x98\x80 emoji",  // outside the Basic Multilingual Plane
        "COM\xC2\xB9x",
    };
    for (const char* name : taken) {
        twFailures::Failure reason;
        EXPECT_TRUE(IsSafeWindowsName(name, &reason)) << name << ": " << FailureText(reason);
    }
}

}  // namespace
