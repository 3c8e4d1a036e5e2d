// mount: the real tovrel-cli serving an archive through FUSE, read back with plain file calls.
// Where FUSE cannot be used here the tests say so and are skipped.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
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
    // Bytes that inflate well but do not give the checksum stored for them.
    writer.Add("corrupt.bin", Pattern(100000, 5)).checksum = 12345;
    const std::string pak = dir.File("m.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const std::string folder = dir.File("mnt");
    fs::create_directory(folder);

    fixtures::MountedArchive mount(TOVREL_CLI_PATH, pak, folder);
    if (!mount.mounted) GTEST_SKIP() << "FUSE mount failed here: " << mount.messages;
    EXPECT_NE(mount.messages.find("../escape.txt: left out"), std::string::npos) << mount.messages;
    EXPECT_NE(mount.messages.find("bad\\x0Aname: left out"), std::string::npos);
    EXPECT_NE(mount.messages.find("readme.txt: left out: an earlier entry"), std::string::npos);
    EXPECT_EQ(mount.messages.find("threads"), std::string::npos) << mount.messages;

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
    EXPECT_EQ(top, (std::vector<std::string>{"broken", "corrupt.bin", "empty.bin", "odd",
                                             "readme.txt", "textures"}));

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
    // A checksum mismatch: read in order, everything before the end comes and the read that
    // reaches the end fails; so does a read of the end alone, from another descriptor. Said
    // once on the server's standard error.
    for (int pass = 0; pass < 2; ++pass) {
        const int corrupt = open((root / "corrupt.bin").c_str(), O_RDONLY);
        ASSERT_GE(corrupt, 0);
        if (pass == 0) {
            std::vector<char> all(100000);
            size_t got = 0;
            ssize_t n = 0;
            while (got < all.size() && (n = read(corrupt, all.data() + got, 4096)) > 0) {
                got += static_cast<size_t>(n);
            }
            EXPECT_LT(n, 0);
            EXPECT_EQ(errno, EIO);
            EXPECT_LT(got, all.size());
        } else {
            char tail[10];
            EXPECT_LT(pread(corrupt, tail, sizeof tail, 100000 - 10), 0);
        }
        close(corrupt);
    }
    const std::string log = ReadAll(folder + ".err");
    const std::string said = "corrupt.bin: its checksum ";
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(log.find(said), log.rfind(said)) << log;

    EXPECT_LT(open((root / "readme.txt").c_str(), O_WRONLY), 0);
    EXPECT_LT(open((root / "new.txt").c_str(), O_WRONLY | O_CREAT, 0644), 0);
    EXPECT_EQ(ReadAll(root / "readme.txt"), "hi\n");
}

// A mount point that is a file is refused before anything is mounted; the file stays as it was.
TEST(CliMount, RefusesAFileAsMountPoint) {
    TempDir dir;
    PakWriter writer;
    writer.Add("a.txt", {'a'});
    const std::string pak = dir.File("m.pak");
    ASSERT_TRUE(writer.WriteTo(pak));
    const std::string file = dir.File("plain.txt");
    std::ofstream(file) << "kept";
    const std::string err = dir.File("err.txt");
    const int status = std::system((std::string("'") + TOVREL_CLI_PATH + "' mount '" + pak + "' '" +
                                    file + "' --foreground 2>'" + err + "'")
                                       .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(ReadAll(err), "tovrel-cli: " + file + " is not a folder\n");
    EXPECT_EQ(ReadAll(file), "kept");
}

// 16000 nested folders (the longest path an archive holds) and 100 entries sharing one region
// of one-byte chunks: walked folder by folder as find walks them, read whole, in little memory.
TEST(CliMount, DeepFoldersAndSharedTinyChunksStaySmall) {
    const std::string why = fixtures::FuseUnavailable();
    if (!why.empty()) GTEST_SKIP() << "FUSE is not available here: " << why;
    TempDir dir;
    PakWriter writer;
    std::string deep;
    for (int i = 0; i < 16000; ++i) deep += i == 0 ? "d" : "/d";
    writer.Add(deep + "/end.txt", {'e', 'n', 'd'});
    const std::vector<uint8_t> tiny = Pattern(20000, 4);
    writer.Add("tiny/0.bin", tiny).chunkSizes = std::vector<uint32_t>(tiny.size(), 1);
    for (int i = 1; i < 100; ++i) writer.Add("tiny/" + std::to_string(i) + ".bin", {});
    const std::vector<uint8_t> image = writer.Build();
    // The same archive again, every tiny entry pointing at the first one's data.
    vxPakFile probe;
    ASSERT_TRUE(probe.OpenMemory("m.pak", image.data(), image.size()));
    const int32_t offset = probe.GetEntry(1).GetOffset();
    PakWriter shared;
    shared.Add(deep + "/end.txt", {'e', 'n', 'd'});
    shared.Add("tiny/0.bin", tiny).chunkSizes = std::vector<uint32_t>(tiny.size(), 1);
    for (int i = 1; i < 100; ++i) {
        auto& e = shared.Add("tiny/" + std::to_string(i) + ".bin", {});
        e.offset = offset;
        e.size = static_cast<int32_t>(tiny.size());
        e.checksum = ComputeChecksum(tiny.data(), static_cast<int>(tiny.size()));
    }
    const std::string pak = dir.File("m.pak");
    ASSERT_TRUE(shared.WriteTo(pak));
    const std::string folder = dir.File("mnt");
    fs::create_directory(folder);

    fixtures::MountedArchive mount(TOVREL_CLI_PATH, pak, folder);
    if (!mount.mounted) GTEST_SKIP() << "FUSE mount failed here: " << mount.messages;
    // Down the folders by descriptors: the whole path is longer than a path may be.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    int levels = 0;
    for (;;) {
        DIR* listing = fdopendir(dup(fd));
        ASSERT_NE(listing, nullptr);
        std::vector<std::string> names;
        while (const dirent* e = readdir(listing)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        }
        closedir(listing);
        if (levels == 0) {
            ASSERT_EQ(names, (std::vector<std::string>{"d", "tiny"}));
            names = {"d"};
        }
        ASSERT_EQ(names.size(), 1u) << levels;
        const int next = openat(fd, names[0].c_str(), O_RDONLY);
        ASSERT_GE(next, 0) << levels;
        close(fd);
        fd = next;
        if (names[0] == "end.txt") break;
        ASSERT_EQ(names[0], "d");
        ++levels;
    }
    char text[8];
    EXPECT_EQ(read(fd, text, sizeof text), 3);
    close(fd);
    EXPECT_EQ(levels, 16000);

    const std::string want(tiny.begin(), tiny.end());
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(ReadAll(fs::path(folder) / "tiny" / (std::to_string(i) + ".bin")), want) << i;
    }
    EXPECT_LT(mount.PeakBytes(), uint64_t{64} << 20);
}
