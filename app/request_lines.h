// The headless face's input, cut into request lines of a bounded length. A longer line is passed over up
// to its newline a buffer at a time, so that a client cannot make the program hold a line of any size.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace vkt::core {

inline constexpr std::size_t kLongestRequestLine = std::size_t{1} << 20;

class RequestLines {
  public:
    enum class Read { Line, TooLong, End };

    explicit RequestLines(std::istream& input, std::size_t longest = kLongestRequestLine);

    // The next line without its newline (a last line may lack one), or TooLong when it has more than
    // `longest` bytes (the line is then consumed and `line` holds no more than `longest` of them), or End.
    Read next(std::string& line);

  private:
    std::istream& input_;
    std::size_t longest_;
    std::vector<char> chunk_;
};

}  // namespace vkt::core
