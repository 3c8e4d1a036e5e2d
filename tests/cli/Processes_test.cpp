// tovrel-cli as a process: what reaches standard output, and what a signal at any moment leaves
// behind (POSIX systems).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "archive/Pakwriter.h"
#include "support/Tempfile.h"
#include "tests/cli/Clirun.h"
#include "tests/fixtures/Tempdir.h"

namespace fs = std::filesystem;

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ProgramRun {
    int status = 0;  // as waitpid gives it
    std::string err;
};

// Runs the real tovrel-cli with standard output on `output` (opened for writing) or, when
// `output` is empty, on a pipe whose reading end is already closed.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& output,
                      const TempDir& dir, bool ignoreSigpipe = false) {
    const std::string errFile = dir.File("stderr.txt");
    int closedPipe[2] = {-1, -1};
    if (output.empty() && pipe(closedPipe) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        const int out = output.empty() ? closedPipe[1] : open(output.c_str(), O_WRONLY);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
            _exit(120);
        }
        if (output.empty()) close(closedPipe[0]);
        if (ignoreSigpipe) signal(SIGPIPE, SIG_IGN);
        std::vector<char*> argv;
        std::string program = TOVREL_CLI_PATH;
        argv.push_back(&program[0]);
        std::vector<std::string> copies(args);
        for (std::string& a : copies) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(121);
    }
    if (output.empty()) {
        close(closedPipe[0]);
        close(closedPipe[1]);
    }
    ProgramRun run;
    waitpid(child, &run.status, 0);
    run.err = Contents(errFile);
    return run;
}

class ProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        twVX9::PakWriter writer(1);
        for (int i = 0; i < 40; ++i) {
            writer.Add("folder" + std::to_string(i % 4) + "/file" + std::to_string(i) + ".txt",
                       Bytes("line with a word " + std::to_string(i) + "\n"));
        }
        pak = dir.File("a.pak");
        ASSERT_TRUE(writer.WriteTo(pak));
    }
    TempDir dir;
    std::string pak;
};

}  // namespace

// `manifest > file` on a full disk gave an empty file and success: every command that writes
// to standard output checks that it arrived, the last flush and the close included.
TEST_F(ProcessTest, AFullStandardOutputIsAFailureWithItsCause) {
    const std::vector<std::vector<std::string>> commands = {
        {"info", pak},
        {"list", pak},
        {"list", "--json", pak},
        {"list", "--names", pak},
        {"list", "--null", pak},
        {"list", "--folder", "folder1", pak},
        {"list", "--glob", "*.txt", pak},
        {"tree", pak},
        {"cat", pak, "folder0/file0.txt"},
        {"manifest", pak},
        {"validate", pak},
        {"grep", "word", pak},
        {"diff", pak, pak},
    };
    for (const auto& args : commands) {
        std::string shown;
        for (const std::string& a : args) shown += a + " ";
        SCOPED_TRACE(shown);
        // The same command with room to write succeeds, so the failure below is the output's.
        const std::string file = dir.Write("out.txt", "");
        const ProgramRun fine = RunProgram(args, file, dir);
        ASSERT_TRUE(WIFEXITED(fine.status));
        EXPECT_EQ(WEXITSTATUS(fine.status), 0) << fine.err;

        const ProgramRun full = RunProgram(args, "/dev/full", dir);
        ASSERT_TRUE(WIFEXITED(full.status));
        EXPECT_EQ(WEXITSTATUS(full.status), 1);
        EXPECT_NE(full.err.find("tovrel-cli: write error: No space left on device"),
                  std::string::npos)
            << full.err;
    }
}

// A reader that went away (`| head`) is no error to report, whether SIGPIPE ends the program
// or is ignored.
TEST_F(ProcessTest, AClosedPipeIsAQuietEnd) {
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE as it comes");
        const ProgramRun run = RunProgram({"list", pak}, "", dir, ignored);
        EXPECT_TRUE(WIFSIGNALED(run.status) ? WTERMSIG(run.status) == SIGPIPE
                                            : WIFEXITED(run.status));
        EXPECT_EQ(run.err, "");
    }
}

// Ctrl-C or a kill at any moment of an extraction leaves no temporary behind, and every file
// at its name is whole: with unnamed temporaries and with named ones (systems without the
// former), by SIGINT and SIGTERM, at random moments across the run.
TEST_F(ProcessTest, ASignalAtAnyMomentOfAnExtractionLeavesNothingBehind) {
    constexpr int kEntries = 1500;
    constexpr size_t kSize = 700;
    twVX9::PakWriter writer(0);
    for (int i = 0; i < kEntries; ++i) {
        std::vector<uint8_t> data = Pattern(kSize);
        data[0] = static_cast<uint8_t>(i);
        writer.Add("d" + std::to_string(i % 30) + "/f" + std::to_string(i) + ".bin", data);
    }
    const std::string big = dir.File("big.pak");
    ASSERT_TRUE(writer.WriteTo(big));

    // The extraction in a child process of this one, so that the kind of temporary can be chosen.
    const auto start = [&](const std::string& out, bool unnamed) {
        const pid_t child = fork();
        if (child == 0) {
            twPlatform::TempFile::AllowUnnamedForTests(unnamed);
            const CliResult r = RunCli({"extract", big, "-o", out, "--jobs", "4"});
            _exit(r.code);
        }
        return child;
    };
    // How long a whole run takes here: the signals fall anywhere within it.
    const auto begun = std::chrono::steady_clock::now();
    int status = 0;
    ASSERT_EQ(waitpid(start(dir.File("whole"), false), &status, 0) > 0, true);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - begun)
                          .count();

    std::random_device seedSource;
    const unsigned seed = seedSource();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> moment(0, std::max<long>(span, 1000));
    int run = 0;
    for (const bool unnamed : {true, false}) {
        for (const int signal : {SIGINT, SIGTERM}) {
            for (int i = 0; i < 8; ++i, ++run) {
                SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + ", signal " +
                             std::to_string(signal) + ", run " + std::to_string(i));
                const std::string out = dir.File("out" + std::to_string(run));
                const pid_t child = start(out, unnamed);
                ASSERT_GT(child, 0);
                std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
                kill(child, signal);
                ASSERT_EQ(waitpid(child, &status, 0), child);
                int leftovers = 0;
                int broken = 0;
                if (!fs::exists(out)) continue;
                for (const auto& e : fs::recursive_directory_iterator(out)) {
                    if (e.path().filename().string()[0] == '.') ++leftovers;
                    if (e.is_regular_file() && e.file_size() != kSize) ++broken;
                }
                EXPECT_EQ(leftovers, 0);
                EXPECT_EQ(broken, 0);
                fs::remove_all(out);
            }
        }
    }
}
