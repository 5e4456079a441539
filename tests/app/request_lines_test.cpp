// Cutting the headless face's input into lines of a bounded length, however long a line is.
#include "app/request_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

namespace vkt::core {
namespace {

using Read = RequestLines::Read;

// One result of RequestLines::next: read_all keeps the text only for Read::Line, so TooLong and
// End pieces compare with an empty text whatever next left in the buffer.
struct Piece {
    Read read;
    std::string line;
    bool operator==(const Piece&) const = default;
};

void PrintTo(const Piece& piece, std::ostream* out) {
    // Indexed by the enum's integer value, so the names must stay in the order of Read's
    // enumerators.
    static constexpr const char* kNames[] = {"Line", "TooLong", "End"};
    *out << kNames[static_cast<int>(piece.read)] << " \"" << piece.line << '"';
}

// Calls next until it returns End, checking after every call that the buffer holds at most
// `longest` bytes, so the bound is also checked after TooLong and End.
std::vector<Piece> read_all(std::istream& input, std::size_t longest) {
    RequestLines lines(input, longest);
    std::vector<Piece> pieces;
    std::string line;
    // The End piece is pushed before the return, so every expected list in the table below ends
    // with {End, ""}.
    for (Read read = lines.next(line);; read = lines.next(line)) {
        EXPECT_LE(line.size(), longest);
        pieces.push_back({read, read == Read::Line ? line : ""});
        if (read == Read::End) return pieces;
    }
}

struct LinesCase {
    const char* name;
    std::string input;
    std::vector<Piece> pieces;
};

void PrintTo(const LinesCase& example, std::ostream* out) {
    *out << example.name;
}

class RequestLinesCases : public ::testing::TestWithParam<LinesCase> {};

// The bound is 8 bytes here, so that the chunk is smaller than a line and the cases cross chunk ends.
TEST_P(RequestLinesCases, SplitAtNewlinesAndSkipWhatIsTooLong) {
    std::istringstream input(GetParam().input);
    // With a bound of 8, "12345678" is taken whole while "123456789" is one byte over and gives
    // TooLong, after which reading goes on at the next line.
    EXPECT_THAT(read_all(input, 8), ::testing::ElementsAreArray(GetParam().pieces));
}

INSTANTIATE_TEST_SUITE_P(
    HeadlessInput, RequestLinesCases,
    ::testing::Values(LinesCase{"nothing", "", {{Read::End, ""}}},
                      LinesCase{"lines and an empty one",
                                "a\n\nbc\n",
                                {{Read::Line, "a"}, {Read::Line, ""}, {Read::Line, "bc"}, {Read::End, ""}}},
                      LinesCase{"a last line without newline",
                                "a\nlast",
                                {{Read::Line, "a"}, {Read::Line, "last"}, {Read::End, ""}}},
                      LinesCase{"exactly the bound",
                                "12345678\n1234567\n",
                                {{Read::Line, "12345678"}, {Read::Line, "1234567"}, {Read::End, ""}}},
                      LinesCase{"one byte over the bound",
                                "123456789\nok\n",
                                {{Read::TooLong, ""}, {Read::Line, "ok"}, {Read::End, ""}}},
                      LinesCase{
                          "far over the bound",
                          std::string(1000, 'x') + "\nok\n" + std::string(30, 'y') + "\n",
                          {{Read::TooLong, ""}, {Read::Line, "ok"}, {Read::TooLong, ""}, {Read::End, ""}}},
                      LinesCase{"over the bound at the end of input",
                                "ok\n" + std::string(20, 'z'),
                                {{Read::Line, "ok"}, {Read::TooLong, ""}, {Read::End, ""}}},
                      LinesCase{"zero bytes inside a line",
                                std::string("a\0b\n", 4),
                                {{Read::Line, std::string("a\0b", 3)}, {Read::End, ""}}}));

// A stream of one line of `length` bytes, then `rest`, made as it is read: it costs no memory, so that
// only the reader can make the program hold the line.
class LongLine : public std::streambuf {
  public:
    LongLine(std::size_t length, std::string rest) : left_(length), rest_(std::move(rest)) {}
    std::size_t served() const { return served_; }

  protected:
    // Hands out block_ in pieces of at most 4096 bytes until left_ is spent, then rest_ once, then
    // end of stream; served_ adds up every byte handed out.
    int_type underflow() override {
        if (left_ > 0) {
            std::size_t count = std::min(left_, block_.size());
            left_ -= count;
            served_ += count;
            setg(block_.data(), block_.data(), block_.data() + count);
        } else if (!rest_done_) {
            rest_done_ = true;
            served_ += rest_.size();
            setg(rest_.data(), rest_.data(), rest_.data() + rest_.size());
        } else {
            return traits_type::eof();
        }
        // An empty piece, such as an empty rest_, ends the stream here instead of handing the
        // reader an empty get area.
        return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }

  private:
    std::size_t left_;
    std::string rest_;
    bool rest_done_ = false;
    std::size_t served_ = 0;
    // The same 4096 bytes back every piece of the long line, so the stream's memory stays the same
    // whatever `length` is.
    std::string block_ = std::string(4096, 'x');
};

TEST(HeadlessInput, ALineOfAGibibyteIsReadThroughButNeverHeld) {
    // 2^30 bytes, 262,144 blocks of 4096.
    constexpr std::size_t kLength = std::size_t{1} << 30;
    LongLine source(kLength, "\n{\"id\":1}\n");
    std::istream input(&source);
    RequestLines lines(input);
    std::string line;
    EXPECT_EQ(lines.next(line), Read::TooLong);
    // The buffer never grew toward the line's length: the overlong line was dropped while it was
    // read.
    EXPECT_LE(line.capacity(), 2 * kLongestRequestLine);
    EXPECT_EQ(lines.next(line), Read::Line);
    EXPECT_EQ(line, "{\"id\":1}");
    EXPECT_EQ(lines.next(line), Read::End);
    // The rest "\n{\"id\":1}\n" is 1 + 8 + 1 = 10 bytes, so the whole long line was read through
    // and nothing past the stream's end was asked for.
    EXPECT_EQ(source.served(), kLength + 10);
}

}  // namespace
}  // namespace vkt::core
