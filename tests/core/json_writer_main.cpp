// Writes a settings file over and over until it is killed: generation n holds `count` copies of n, so that a
// reader can tell a whole file from a torn one. The crash-safety test kills it at random moments.
#include <cstdio>
#include <cstdlib>

#include "core/json.h"
#include "core/json_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    constexpr int kCount = 20000;
    for (int generation = 1;; ++generation) {
        vkt::Json document{{"generation", generation}, {"count", kCount}, {"values", vkt::Json::array()}};
        for (int i = 0; i < kCount; ++i) document["values"].push_back(generation);
        if (auto written = vkt::core::write_json_file(argv[1], document); !written) {
            std::fprintf(stderr, "%s\n", written.error().c_str());
            return 1;
        }
    }
}
