/*
 * Checks how standard input is read through a buffer of 128 bytes: single bytes, whole numbers and
 * the skipping of a line. Tests queue the platform's answers in the shared Fake, call the reading
 * functions on the global StdIn, then compare the value, the pending error code, the reads made
 * and what is left. Failures are not returned but left in PendingIoError, which a later success
 * does not clear; TakeIoError fetches the code and resets it.
 */
#include "console/std_in.h"

#include <gtest/gtest.h>

#include <string>

#include "console/io_error.h"
#include "fake/platform-fake.h"

namespace {

using fake::Fake;

class StdInTest : public testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }

  // Everything left in the input, up to its end.
  static std::string Rest() {
    // Reading the rest uses up the input and may cause further reads, so tests that compare
    // Fake.calls do not call this first. A failed read would end the loop as well, since NextByte
    // then gives EndOfInput too.
    std::string rest;
    for (int byte = NextByte(StdIn); byte != EndOfInput; byte = NextByte(StdIn)) {
      rest += static_cast<char>(byte);
    }
    return rest;
  }

  static fake::Call ReadCall(const std::string& delivered) {
    return {fake::Call::Read, fake::InputHandle, 128, delivered};
  }
};

// The core the unit tests link checks the promises its callers make: one
// broken ends the process, and says which. (Where it checked none, this
// fails, rather than going unseen.)
TEST_F(StdInTest, PuttingBackWhatWasNeverTakenBreaksAPromise) {
  // The stream is fresh after the reset, neither open nor past its first byte. EXPECT_DEATH runs
  // the statement in a child process, so the other tests go on, and takes the text as a regular
  // expression.
  EXPECT_DEATH(PutBack(StdIn), "broken promise: stream.open && stream.position > 0");
}

TEST_F(StdInTest, ReadsAtMost128BytesOnlyWhenNothingUnreadIsHeld) {
  const std::string blanks(200, ' ');
  fake::Feed(blanks + "42\n");
  EXPECT_EQ(ReadInteger(StdIn), 42);
  // Of 203 bytes the first read gets 128 blanks, the second the other 72 and "42\n".
  EXPECT_EQ(Fake.calls, (std::vector<fake::Call>{ReadCall(blanks.substr(0, 128)),
                                                 ReadCall(blanks.substr(128) + "42\n")}));
  // The line feed that ended the number was put back, so it comes from the buffer without a third
  // read.
  EXPECT_EQ(NextByte(StdIn), '\n');
  EXPECT_EQ(Fake.calls.size(), 2u);
}

struct ReadIntegerCase {
  std::string input;
  std::int32_t value;  // meaningless with 106
  // 0 for success, otherwise the code that ReadInteger leaves pending.
  std::int32_t code;
  std::string rest;  // what the next reads get
};

// Names the case by its text in test listings.
void PrintTo(const ReadIntegerCase& c, std::ostream* os) { *os << testing::PrintToString(c.input); }

class ReadIntegerTest : public StdInTest, public testing::WithParamInterface<ReadIntegerCase> {};

TEST_P(ReadIntegerTest, TakesOneTokenAndLeavesTheByteThatEndsIt) {
  const ReadIntegerCase& c = GetParam();
  fake::Feed(c.input);
  const std::int32_t value = ReadInteger(StdIn);
  // Taken before Rest, whose own reads could leave a code as well.
  EXPECT_EQ(TakeIoError(), c.code);
  if (c.code == 0) {
    EXPECT_EQ(value, c.value);
  }
  EXPECT_EQ(Rest(), c.rest);
}

// With two digits added this makes a token of exactly 32 bytes, the longest still read as a
// number.
const std::string Zeros30(30, '0');

// Blanks and control bytes before a token are skipped, and bytes from 0x80 up belong to it. A bad
// token is used up whole, unless it is too long: of 31 zeros and "79" the first 32 bytes are taken
// and "9" stays. Input that ends before any token gives 0 without an error. Byte 0x1A ends the
// input; its literals are split because a hex escape would swallow the digit after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadIntegerTest,
    testing::Values(ReadIntegerCase{"7\r\n", 7, 0, "\r\n"},
                    ReadIntegerCase{"  7  more words\n", 7, 0, "  more words\n"},
                    ReadIntegerCase{"\t\r\n\n \x01\x7 5 7\n", 5, 0, " 7\n"},
                    ReadIntegerCase{"abc 7\n", 0, InvalidNumber, " 7\n"},
                    ReadIntegerCase{"7", 7, 0, ""}, ReadIntegerCase{"", 0, 0, ""},
                    ReadIntegerCase{"  \n  ", 0, 0, ""},
                    ReadIntegerCase{"5\x1A"
                                    "9\n",
                                    5, 0, ""},
                    ReadIntegerCase{"\x1A"
                                    "7\n",
                                    0, 0, ""},
                    ReadIntegerCase{"5\xC3\xA9\n", 0, InvalidNumber, "\n"},
                    ReadIntegerCase{"5\x80\n", 0, InvalidNumber, "\n"},
                    // A token of 32 bytes is read whole, a longer one is no number.
                    ReadIntegerCase{Zeros30 + "99\n", 99, 0, "\n"},
                    ReadIntegerCase{Zeros30 + "99", 99, 0, ""},
                    ReadIntegerCase{Zeros30 + "0" + "79\n", 0, InvalidNumber, "9\n"},
                    ReadIntegerCase{std::string(33, '1') + "\n", 0, InvalidNumber, "1\n"}));

TEST_F(StdInTest, LongTokenIsNoNumberAcrossTwoReads) {
  // The byte after the 32nd comes only with the next read.
  fake::Feed(std::string(96, ' ') + std::string(32, '0'));
  fake::Feed("7\n");
  ReadInteger(StdIn);
  EXPECT_EQ(TakeIoError(), InvalidNumber);
  EXPECT_EQ(Rest(), "7\n");
}

struct SkipLineCase {
  std::string input;
  std::string rest;
};

void PrintTo(const SkipLineCase& c, std::ostream* os) { *os << testing::PrintToString(c.input); }

class SkipLineTest : public StdInTest, public testing::WithParamInterface<SkipLineCase> {};

TEST_P(SkipLineTest, StopsAfterLineFeed) {
  fake::Feed(GetParam().input);
  SkipLine(StdIn);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(Rest(), GetParam().rest);
}

// Only a line feed ends the line; a carriage return without one is skipped like other bytes. The
// end of input, or 0x1A, ends the skipping too, without an error.
INSTANTIATE_TEST_SUITE_P(Cases, SkipLineTest,
                         testing::Values(SkipLineCase{"abc\nnext", "next"},
                                         SkipLineCase{"abc\r\nnext", "next"},
                                         SkipLineCase{"\nnext", "next"},
                                         SkipLineCase{"\r6\r\nnext", "next"},
                                         SkipLineCase{"a\r\rb\r\r\nnext", "next"},
                                         SkipLineCase{"no line end", ""}, SkipLineCase{"abc\r", ""},
                                         SkipLineCase{"abc\x1A\nnext", ""}, SkipLineCase{"", ""}));

TEST_F(StdInTest, EndOfInputIsFinal) {
  fake::Feed("7");
  fake::Feed("more that is never read\n");
  // Goes between the two fed texts, so the text behind it would show up if the stream read on
  // after its end.
  Fake.reads.insert(Fake.reads.begin() + 1, fake::ReadAnswer{});  // a read of 0 bytes
  EXPECT_EQ(ReadInteger(StdIn), 7);
  EXPECT_TRUE(AtEndOfInput(StdIn));
  SkipLine(StdIn);
  EXPECT_EQ(NextByte(StdIn), EndOfInput);
  EXPECT_EQ(ReadInteger(StdIn), 0);
  EXPECT_EQ(PendingIoError, 0);
  // Just two reads for all the calls above: the end is remembered, not asked for again.
  EXPECT_EQ(Fake.calls, (std::vector<fake::Call>{ReadCall("7"), ReadCall("")}));
}

TEST_F(StdInTest, EndMarkerInTheDataEndsTheInput) {
  fake::Feed(
      "5\x1A"
      "7\n");
  EXPECT_EQ(ReadInteger(StdIn), 5);
  // The marker is not stepped over: asking twice gives the end twice, though "7\n" lies behind it
  // in the same buffer.
  EXPECT_EQ(NextByte(StdIn), EndOfInput);
  EXPECT_EQ(NextByte(StdIn), EndOfInput);
  EXPECT_TRUE(AtEndOfInput(StdIn));
  EXPECT_EQ(Fake.calls.size(), 1u);
}

TEST_F(StdInTest, FailedReadLeavesItsCodeAndIsTriedAgain) {
  Fake.reads.push_back({"", 5});
  fake::Feed("7\n");
  EXPECT_EQ(NextByte(StdIn), EndOfInput);
  EXPECT_EQ(PendingIoError, 5);
  // NextByte gives EndOfInput for a failure as well, so this and the pending code are what tell a
  // failed read from a real end.
  EXPECT_FALSE(AtEndOfInput(StdIn));
  EXPECT_EQ(NextByte(StdIn), '7');
  EXPECT_EQ(PendingIoError, 5);  // a success leaves the code as it was
  EXPECT_EQ(Fake.calls, (std::vector<fake::Call>{ReadCall(""), ReadCall("7\n")}));
}

TEST_F(StdInTest, MissingHandleGives104AndIsTriedAgain) {
  Fake.input.present = false;
  EXPECT_EQ(NextByte(StdIn), EndOfInput);
  EXPECT_EQ(TakeIoError(), InputNotOpened);
  EXPECT_FALSE(AtEndOfInput(StdIn));
  Fake.input.present = true;
  fake::Feed("7");
  EXPECT_EQ(NextByte(StdIn), '7');
  // One request for each NextByte: a missing handle leaves the stream unopened, and the next read
  // asks again.
  EXPECT_EQ(Fake.handleRequests, 2);
  EXPECT_EQ(PendingIoError, 0);
}

}  // namespace
