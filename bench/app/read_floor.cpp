// The floor of the start's reading, for bench/run-speed: every file of BASEDIR (the twelve
// tables) read as the program reads a table, in 1 MiB pieces with a libdeflate CRC-32 of each,
// the pieces shared out over the same number of threads as the program's reading (up to 7).
// Prints "floor_s=<seconds>" for the whole, from the process's own start of work.
//   trv_read_floor BASEDIR
#include <libdeflate.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Piece
{
    int fd;
    off_t at;
    size_t len;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: trv_read_floor BASEDIR\n");
        return 2;
    }
    const auto t0 = std::chrono::steady_clock::now();
    constexpr size_t kPiece = size_t(1) << 20;
    std::vector<Piece> pieces;
    DIR *dir = opendir(argv[1]);
    if (!dir)
        return 1;
    while (const dirent *e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dbm") != 0)
            continue;
        const int fd = open((std::string(argv[1]) + "/" + name).c_str(), O_RDONLY);
        struct stat st
        {
        };
        if (fd < 0 || fstat(fd, &st) != 0)
            return 1;
        for (off_t at = 0; at < st.st_size; at += off_t(kPiece))
            pieces.push_back({fd, at, size_t(std::min<off_t>(off_t(kPiece), st.st_size - at))});
    }
    closedir(dir);
    const unsigned threads = std::max(1u, std::min(std::thread::hardware_concurrency(), 7u));
    std::atomic<size_t> next{0};
    std::atomic<unsigned> crcs{0};
    auto work = [&] {
        std::vector<char> buf(kPiece);
        unsigned crc = 0;
        for (size_t i; (i = next.fetch_add(1)) < pieces.size();) {
            const Piece &p = pieces[i];
            if (pread(p.fd, buf.data(), p.len, p.at) != ssize_t(p.len))
                std::_Exit(1);
            crc ^= unsigned(libdeflate_crc32(0, buf.data(), p.len));
        }
        crcs ^= crc;
    };
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i)
        pool.emplace_back(work);
    work();
    for (std::thread &t : pool)
        t.join();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("floor_s=%.4f crc_xor=%08x pieces=%zu threads=%u\n", s, crcs.load(), pieces.size(), threads);
    return 0;
}
