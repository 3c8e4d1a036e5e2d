// tovrel-thumbnailer: thumbnails of PAK archives and DDS textures for file managers, called as
// their .thumbnailer file says: tovrel-thumbnailer -s SIZE INPUT OUTPUT.
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "images/Pngwriter.h"
#include "support/Appinfo.h"
#include "support/Displaytext.h"
#include "support/Platform.h"
#include "thumbnailer/Thumbnail.h"

// The sanitizers reserve terabytes of shadow memory: no address-space limit under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOVREL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TOVREL_ASAN 1
#endif
#endif

namespace {

constexpr long kMillisecondsAllowed = 5000;
constexpr rlim_t kAddressSpaceAllowed = rlim_t{256} << 20;

// Out of time: ends the program as SIGTERM does, which removes the temporary output if there
// is one (support/Tempfile).
void OnAlarm(int) {
    static const char message[] = "tovrel-thumbnailer: gave up: out of time\n";
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    raise(SIGTERM);
    _exit(1);  // SIGTERM was ignored by whoever started us
}

// A file nobody checked must not hold up the file manager or take its memory.
void LimitTheRun() {
    struct sigaction action {};
    action.sa_handler = OnAlarm;
    sigaction(SIGALRM, &action, nullptr);
    // The tests shorten the time to see the timer end a run, or lengthen it where a sanitizer
    // build on a busy machine needs longer for the largest picture.
    long milliseconds = kMillisecondsAllowed;
    if (const char* test = std::getenv("TOVREL_THUMBNAILER_TEST_MILLISECONDS"))
        milliseconds = std::clamp(std::atol(test), 1L, 60000L);
    struct itimerval timer {};
    timer.it_value.tv_sec = milliseconds / 1000;
    timer.it_value.tv_usec = (milliseconds % 1000) * 1000;
    setitimer(ITIMER_REAL, &timer, nullptr);
#ifndef TOVREL_ASAN  // AddressSanitizer reserves terabytes of address space
    struct rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) == 0 &&
        (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kAddressSpaceAllowed)) {
        limit.rlim_cur = kAddressSpaceAllowed;
        setrlimit(RLIMIT_AS, &limit);
    }
#endif
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Writes the thumbnail of a PAK archive (a contact sheet of its first pictures) or of a "
        "DDS texture as a PNG, for file managers."};
    app.name("tovrel-thumbnailer");
    app.set_version_flag("--version", std::string("tovrel-thumbnailer ") + GetPackageVersion());
    int size = 128;
    std::string input, output;
    app.add_option("-s,--size", size, "Largest width and height of the thumbnail in pixels")
        ->check(CLI::Range(8, 2048));
    app.add_option("INPUT", input, "The PAK archive or DDS texture")->required();
    app.add_option("OUTPUT", output, "The PNG file to write")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    LimitTheRun();
    std::string error;
    auto thumbnail = twThumbnail::MakeThumbnail(input, size, &error);
    if (!thumbnail) {
        std::fprintf(stderr, "tovrel-thumbnailer: %s: %s\n", DisplayText(input).c_str(),
                     DisplayText(error).c_str());
        return 1;
    }
    twPlatform::FileIdentity inputFile;
    const bool known = twPlatform::GetFileIdentity(input, &inputFile);
    switch (WritePngFile(std::move(*thumbnail), PngEffort::Fast, output,
                         known ? &inputFile : nullptr, &error)) {
        case PngWriteFailure::None:
            return 0;
        case PngWriteFailure::Output:
            std::fprintf(stderr, "tovrel-thumbnailer: %s\n", DisplayText(error).c_str());
            return 1;
        case PngWriteFailure::NoPicture:
        case PngWriteFailure::OutOfMemory:
            std::fprintf(stderr, "tovrel-thumbnailer: cannot encode the PNG\n");
            return 1;
    }
    return 0;
}
