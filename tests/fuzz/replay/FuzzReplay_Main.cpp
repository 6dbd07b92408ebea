// Replays a fuzz target's corpus through its own entry point, built with the
// normal compiler and no libFuzzer: fuzz_replay NAME FOLDER runs every file
// of FOLDER (in name order) once, after the target's initialisation when it
// has one. A crash or a failed check inside a target ends the program.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Each target's source is compiled with its entry points renamed, so that
// all of them live in this one program.
#define FUZZ_TARGET(name)                                                              \
    extern "C" int FuzzReplay_##name##_TestOneInput(const uint8_t* data, size_t size); \
    extern "C" int FuzzReplay_##name##_Initialize(int* argc, char*** argv) __attribute__((weak));
#include "FuzzReplay_Targets.inc"
#undef FUZZ_TARGET

namespace
{
struct SFuzzTarget
{
    const char* name;
    int (*run)(const uint8_t*, size_t);
    int (*init)(int*, char***);
};

const SFuzzTarget kTargets[] = {
#define FUZZ_TARGET(name) {#name, &FuzzReplay_##name##_TestOneInput, &FuzzReplay_##name##_Initialize},
#include "FuzzReplay_Targets.inc"
#undef FUZZ_TARGET
};
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: fuzz_replay NAME FOLDER\n");
        return 2;
    }
    const SFuzzTarget* target = nullptr;
    for (const SFuzzTarget& t : kTargets)
        if (std::strcmp(t.name, argv[1]) == 0)
            target = &t;
    if (target == nullptr)
    {
        std::fprintf(stderr, "no fuzz target %s\n", argv[1]);
        return 2;
    }
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(argv[2], error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    if (error || files.empty())
    {
        std::fprintf(stderr, "no corpus in %s\n", argv[2]);
        return 2;
    }
    std::sort(files.begin(), files.end());
    if (target->init)
        target->init(&argc, &argv);
    for (const auto& path : files)
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A copy of exactly the input, as libFuzzer gives it.
        std::vector<uint8_t> input(bytes);
        target->run(input.empty() ? nullptr : input.data(), input.size());
    }
    std::printf("%s: %zu inputs replayed\n", target->name, files.size());
    return 0;
}
