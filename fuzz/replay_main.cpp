// Runs a fuzz target once over each input named on the command line, or over each file in a folder named
// there, without libFuzzer: the normal build links every target with this main so that ctest replays the
// committed seeds (fuzz/corpus/<target>/) with the compiler and flags the program ships with. A broken
// property aborts (FUZZ_CHECK), so the run stops at the input that broke it, named just before it ran.
//
//   <target>-replay FILE_OR_FOLDER...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional in a target; weak, so a target without it leaves the address null.
extern "C" [[gnu::weak]] int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// The files to run: a folder gives its regular files in name order, so a failure reproduces in the same
// order.
bool collect(const fs::path& argument, std::vector<fs::path>& inputs) {
    std::error_code error;
    if (!fs::is_directory(argument, error)) {
        inputs.push_back(argument);
        return true;
    }
    std::vector<fs::path> files;
    for (fs::directory_iterator it(argument, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error)) files.push_back(it->path());
    }
    if (error) {
        std::fprintf(stderr, "replay: cannot list %s: %s\n", argument.c_str(), error.message().c_str());
        return false;
    }
    std::sort(files.begin(), files.end());
    inputs.insert(inputs.end(), files.begin(), files.end());
    return true;
}

// The input in a buffer of its own exact size, as libFuzzer passes it, so a read past the end is past an
// allocation (and caught where a sanitizer is on).
bool run(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
        return false;
    }
    std::vector<char> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    auto data = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(bytes.size(), 1));
    std::copy(bytes.begin(), bytes.end(), data.get());

    std::fprintf(stderr, "Running: %s (%zu bytes)\n", file.c_str(), bytes.size());
    std::fflush(stderr);
    int result = LLVMFuzzerTestOneInput(data.get(), bytes.size());
    // 0 keeps the input, -1 rejects it; libFuzzer reserves every other value, so one here is a harness fault.
    if (result != 0 && result != -1) {
        std::fprintf(stderr, "replay: %s returned %d\n", file.c_str(), result);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);

    std::vector<fs::path> inputs;
    bool listed = true;
    for (int i = 1; i < argc; ++i) listed = collect(argv[i], inputs) && listed;

    std::size_t failed = 0;
    for (const fs::path& file : inputs) failed += run(file) ? 0 : 1;
    std::fprintf(stderr, "replay: %zu inputs, %zu failed\n", inputs.size(), failed);
    // A folder with no input is a missing corpus, not a pass.
    return listed && failed == 0 && !inputs.empty() ? 0 : 1;
}
