// Replays every file of the given folders (or files) through the fuzz entry point, so that the
// corpus runs as an ordinary test when libFuzzer is not in use.
//
//     replay [--max-seconds=N] <folder or file>...
//
// Each input has at most N seconds (default 10): an input that takes longer ends the replay with
// a failure naming it, as a slow input found by the fuzzer would, instead of running into the
// test runner's own time-out.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace
{

char g_current[4096] = "";
unsigned g_maxSeconds = 10;

extern "C" void onAlarm(int)
{
    // Only async-signal-safe calls here.
    const char head[] = "replay: input takes longer than its time limit: ";
    ssize_t ignored = ::write(2, head, sizeof head - 1);
    ignored = ::write(2, g_current, std::strlen(g_current));
    ignored = ::write(2, "\n", 1);
    (void)ignored;
    ::_exit(1);
}

void runFile(const std::filesystem::path &p, int &count)
{
    std::ifstream in(p, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::strncpy(g_current, p.c_str(), sizeof g_current - 1);
    ::alarm(g_maxSeconds);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    ::alarm(0);
    ++count;
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGALRM, onAlarm);
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string limit = "--max-seconds=";
        if (arg.rfind(limit, 0) == 0) {
            g_maxSeconds = unsigned(std::strtoul(arg.c_str() + limit.size(), nullptr, 10));
            if (g_maxSeconds == 0)
                g_maxSeconds = 1;
            continue;
        }
        std::filesystem::path p(arg);
        if (!std::filesystem::exists(p)) {
            // A misspelt folder would otherwise replay as one empty input.
            std::fprintf(stderr, "replay: no such file or folder: %s\n", arg.c_str());
            return 1;
        }
        if (std::filesystem::is_directory(p)) {
            for (const auto &e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file())
                    runFile(e.path(), count);
        } else {
            runFile(p, count);
        }
    }
    std::printf("replayed %d inputs\n", count);
    return count > 0 ? 0 : 1;
}
