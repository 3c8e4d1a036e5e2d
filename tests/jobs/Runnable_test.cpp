/*
 * Checks how a file is judged able to run or install code, from its name and its leading bytes. A
 * table feeds pairs of name and head to JudgeRunnable, which takes both from memory, and compares
 * the kind it reports with the expected one. The second test goes through JudgeRunnableFile, which
 * gets the name apart from the path and still gives a verdict when nothing can be read there.
 */
#include "jobs/Runnable.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/Tempdir.h"

using twJobs::JudgeRunnable;
using twJobs::RunnableContent;

namespace {

TEST(Runnable, TypesThatRunOrInstallCodeByNameAndByContent) {
    struct Case {
        std::string name;
        std::string head;
        RunnableContent content;
    };
    // The literal is split because a hex escape takes every hex digit after it: \x7F directly
    // before ELF would swallow the E. The length of 8 keeps the closing NUL.
    const std::string elf(
        "\x7F"
        "ELF\x02\x01\x01\0",
        8);
    // The name is judged before the contents: setup.exe starts with MZ and still expects
    // Extension, while data.bin with the same start expects Program. A head given as a bare
    // literal ends at its first NUL, so data.bin passes three bytes; link.dat has NULs inside and
    // needs its explicit length.
    const Case cases[] = {
        // By extension, whatever the contents, on every system
        {"tool.py", "print('hi')\n", RunnableContent::Extension},
        {"tool.pl", "print 1;\n", RunnableContent::Extension},
        {"tool.rb", "puts 1\n", RunnableContent::Extension},
        {"init.lua", "print(1)\n", RunnableContent::Extension},
        {"run.sh", "echo hi\n", RunnableContent::Extension},
        {"run.bash", "echo hi\n", RunnableContent::Extension},
        {"app.jnlp", "<jnlp/>", RunnableContent::Extension},
        {"app.flatpakref", "[Flatpak Ref]", RunnableContent::Extension},
        {"app.deb", "", RunnableContent::Extension},
        {"app.rpm", "", RunnableContent::Extension},
        {"libx.so", "", RunnableContent::Extension},
        {"icon.svg", "<svg/>", RunnableContent::Extension},
        {"report.docm", "PK", RunnableContent::Extension},
        {"sheet.xlsm", "PK", RunnableContent::Extension},
        {"setup.exe", "MZ", RunnableContent::Extension},
        {"Start.Cmd", "echo", RunnableContent::Extension},
        {"launch.desktop", "", RunnableContent::Extension},
        {"x.lnk", "", RunnableContent::Extension},
        {"a.jar", "PK", RunnableContent::Extension},
        {"SETUP.EXE", "", RunnableContent::Extension},
        {"trail.exe. ", "", RunnableContent::Extension},  // Windows drops the dot and space
        {"dir/sub.py", "", RunnableContent::Extension},
        // By contents, whatever the name
        {"run.txt", "#!/bin/sh\necho hi\n", RunnableContent::Script},
        {"bom.txt", "\xEF\xBB\xBF#!/usr/bin/env python3\n", RunnableContent::Script},
        {"tool", elf, RunnableContent::Program},
        {"data.bin", "MZ\x90\0", RunnableContent::Program},
        {"mach", "\xCF\xFA\xED\xFE", RunnableContent::Program},
        {"entry.txt", "# made by hand\n\n[Desktop Entry]\nExec=x\n", RunnableContent::DesktopEntry},
        {"link.dat", std::string("L\0\0\0\x01\x14\x02\0", 8), RunnableContent::Shortcut},
        {"pkg.dat", "!<arch>\ndebian-binary   ", RunnableContent::Package},
        {"pkg2.dat", "\xED\xAB\xEE\xDB\x03\0", RunnableContent::Package},
        // What the desktop only shows
        {"notes.txt", "plain", RunnableContent::None},
        {"button.dds", "DDS ", RunnableContent::None},
        {"logo.png", "\x89PNG", RunnableContent::None},
        {"readme", "", RunnableContent::None},
        {"desktop.txt", "Exec=x\n[Desktop Entry]\n", RunnableContent::None},
        {"a.py/notes.txt", "plain", RunnableContent::None},  // the folder's dot is not the name's
        {"shebang-late.txt", " #!/bin/sh", RunnableContent::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto verdict =
            JudgeRunnable(c.name, reinterpret_cast<const uint8_t*>(c.head.data()), c.head.size());
        EXPECT_EQ(verdict.content, c.content);
        EXPECT_EQ(verdict.Runs(), c.content != RunnableContent::None);
        // An empty extension is a failure just for verdicts by name; rows judged by contents leave
        // that field unchecked.
        if (c.content == RunnableContent::Extension) {
            EXPECT_FALSE(verdict.extension.empty());
        }
    }
    // A null head of size 0 is valid input and leaves the name alone to decide. The extension
    // comes back in lower case, without the trailing dot and space.
    const auto exe = JudgeRunnable("trail.EXE. ", nullptr, 0);
    EXPECT_EQ(exe.extension, "exe");
}

TEST(Runnable, AFileIsJudgedByItsFirstBytesOrByItsNameWhenUnreadable) {
    TempDir dir;
    const std::string script = dir.Write("script.txt", "#!/bin/sh\nrm -rf ~\n");
    // The .txt name gives no reason to run, so this verdict can come from the bytes alone.
    EXPECT_EQ(twJobs::JudgeRunnableFile("script.txt", script).content, RunnableContent::Script);
    const std::string text = dir.Write("notes.txt", "plain");
    EXPECT_FALSE(twJobs::JudgeRunnableFile("notes.txt", text).Runs());
    EXPECT_EQ(twJobs::JudgeRunnableFile("tool.py", dir.File("missing")).content,
              RunnableContent::Extension);
    EXPECT_FALSE(twJobs::JudgeRunnableFile("notes.txt", dir.File("missing")).Runs());
}

}  // namespace
