#include "app/request_lines.h"

#include <algorithm>
#include <limits>

namespace vkt::core {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

}  // namespace

RequestLines::RequestLines(std::istream& input, std::size_t longest)
    : input_(input), longest_(longest), chunk_(std::min(kChunkBytes, longest + 2)) {}

RequestLines::Read RequestLines::next(std::string& line) {
    line.clear();
    for (;;) {
        input_.getline(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
        auto extracted = static_cast<std::size_t>(input_.gcount());
        // getline stops at a newline (extracted, not stored), at the end of input, or with the chunk full
        // (failbit without eofbit): only then does the line go on.
        bool at_end = input_.eof();
        bool chunk_full = input_.fail() && !at_end;
        std::size_t stored = (at_end || chunk_full) ? extracted : extracted - 1;
        if (at_end && line.empty() && stored == 0) return Read::End;
        if (line.size() + stored > longest_) {
            if (chunk_full) {
                input_.clear();
                input_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            }
            return Read::TooLong;
        }
        line.append(chunk_.data(), stored);
        if (!chunk_full) return Read::Line;
        input_.clear();
    }
}

}  // namespace vkt::core
