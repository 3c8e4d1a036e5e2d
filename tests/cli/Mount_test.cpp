// mount: the real tovrel-cli serving an archive through FUSE, read back with plain file calls.
// Where FUSE cannot be used here the tests say so and are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "archive/Pakwriter.h"
#include "tests/fixtures/Mountedarchive.h"
#include "tests/fixtures/Tempdir.h"

namespace fs = std::filesystem;
using namespace twVX9;

namespace {

std::vector<uint8_t> Pattern(size_t size, unsigned seed) {
    std::vector<uint8_t> data(size);
    uint32_t x = seed;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = static_cast<uint8_t>((i % 7 == 0) ? (x >> 24) : (i * 31));
    }
    return data;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(CliMount, FilesFoldersRandomReadsAndHostileNames) {
    const std::string why = fixtures::FuseUnavailable();
    if (!why.empty()) GTEST_SKIP() << "FUSE is not available here: " << why;
    TempDir dir;
    PakWriter writer;
    const std::vector<uint8_t> big = Pattern(300000, 1);  // ten chunks
    writer.Add("readme.txt", {'h', 'i', '\n'});
    writer.Add("textures\\ui\\big.dds", big);
    writer.Add("empty.bin", {});
    writer.Add("../escape.txt", {'n', 'o'});
    writer.Add("bad\nname", {'n', 'o'});
    writer.Add("readme.txt", {'l', 'a', 't', 'e', 'r'});
    // Chunks of other sizes than the writer's 32768: the index is found by inflating them.
    writer.Add("odd/chunks.bin", Pattern(70000, 2)).chunkSizes = {1000, 32768, 20000, 16232};
    writer.Add("broken/data.bin", Pattern(5000, 3)).rawData =
        std::vector<uint8_t>{9, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::string pak = dir.File("m.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const std::string folder = dir.File("mnt");
    fs::create_directory(folder);

    fixtures::MountedArchive mount(TOVREL_CLI_PATH, pak, folder);
    if (!mount.mounted) GTEST_SKIP() << "FUSE mount failed here: " << mount.messages;
    EXPECT_NE(mount.messages.find("../escape.txt: left out"), std::string::npos) << mount.messages;
    EXPECT_NE(mount.messages.find("bad\\x0Aname: left out"), std::string::npos);
    EXPECT_NE(mount.messages.find("readme.txt: left out: an earlier entry"), std::string::npos);

    const fs::path root(folder);
    EXPECT_EQ(ReadAll(root / "readme.txt"), "hi\n");  // the first of two entries wins
    EXPECT_EQ(ReadAll(root / "empty.bin"), "");
    EXPECT_TRUE(fs::is_directory(root / "textures/ui"));
    EXPECT_EQ(ReadAll(root / "textures/ui/big.dds"), std::string(big.begin(), big.end()));
    const std::vector<uint8_t> odd = Pattern(70000, 2);
    EXPECT_EQ(ReadAll(root / "odd/chunks.bin"), std::string(odd.begin(), odd.end()));
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(root)) top.push_back(e.path().filename());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top,
              (std::vector<std::string>{"broken", "empty.bin", "odd", "readme.txt", "textures"}));

    // Reads anywhere inside, across chunk borders, and past the end.
    const int fd = open((root / "textures/ui/big.dds").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    for (off_t at : {off_t{0}, off_t{32767}, off_t{131000}, off_t{299990}}) {
        char buffer[100];
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        const size_t expected = std::min<size_t>(100, big.size() - static_cast<size_t>(at));
        ASSERT_EQ(n, static_cast<ssize_t>(expected)) << at;
        EXPECT_EQ(0, std::memcmp(buffer, big.data() + at, expected)) << at;
    }
    char byte;
    EXPECT_EQ(pread(fd, &byte, 1, 300000), 0);
    close(fd);

    // A damaged entry fails its read; the rest still works; nothing can be written.
    const int broken = open((root / "broken/data.bin").c_str(), O_RDONLY);
    ASSERT_GE(broken, 0);
    char piece[16];
    EXPECT_LT(read(broken, piece, sizeof piece), 0);
    close(broken);
    EXPECT_LT(open((root / "readme.txt").c_str(), O_WRONLY), 0);
    EXPECT_LT(open((root / "new.txt").c_str(), O_WRONLY | O_CREAT, 0644), 0);
    EXPECT_EQ(ReadAll(root / "readme.txt"), "hi\n");
}
