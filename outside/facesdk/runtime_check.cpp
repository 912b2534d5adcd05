// Tells whether the processor has one feature: "runtime_check FMA" prints "FMA: true" or
// "FMA: false" (also AVX), from the flags in /proc/cpuinfo.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

static bool cpuHasFlag(const std::string &flag)
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 5, "flags") != 0)
            continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::istringstream words(line.substr(colon + 1));
        std::string word;
        while (words >> word)
            if (word == flag)
                return true;
        return false;
    }
    return false;
}

int main(int argc, char **argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "FMA") != 0 && std::strcmp(argv[1], "AVX") != 0)) {
        std::fprintf(stderr, "usage: runtime_check FMA|AVX\n");
        return 2;
    }
    const std::string name = argv[1];
    const bool has = cpuHasFlag(name == "FMA" ? "fma" : "avx");
    std::printf("%s: %s\n", name.c_str(), has ? "true" : "false");
    return 0;
}
