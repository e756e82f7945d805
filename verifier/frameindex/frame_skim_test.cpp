// The skim against the scanner's own search: on every text the skim reads
// through, the same records and the same cursor, and a refusal on every
// text where the scanner would show a box; and the skim in pieces against
// the skim in one pass, at every piece size of small texts.
#include "verifier/frameindex/frame_skim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/frame_skim_reference.h"
#include "verifier/frameindex/frameindex_test_support.h"

namespace frameindex::testing {
namespace {

using reference::SameRecords;
using reference::Search;
using reference::Searched;

// With n at 0 the loop never runs and the result is empty, which the long text below relies on for
// every seventh round.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Each attribute brings its own leading blank, so the result goes straight behind a tag name:
// Attributes(2) is " A0=x A1=x". The cases use the count to stand on either side of the limit, 15
// attributes read and 16 refused.
std::string Attributes(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += " A" + std::to_string(i) + "=x";
  return out;
}

// One row of the table. For a text with plain false, labels stays empty and is not looked at,
// since the test leaves the row before comparing records.
struct Case {
  const char* what;
  std::string text;
  bool plain;                       // the scanner reads it without a box
  std::vector<std::string> labels;  // of the records, in the order of the text (plain only)
};

// The longest name the scanner takes and one a single character longer.
const std::string name32(32, 'N'), name33(33, 'N');
// The same pair for quoted values. A return counts towards the 240 although it is dropped from the
// value: 239 characters and a return are read, 240 and a return are refused.
const std::string value240(240, 'v'), value241(241, 'v');

// Texts with a NUL inside are built with an explicit length, since a plain literal would be cut at
// the NUL. That length must follow any edit of the literal: "<FRAME LABEL=a>" is 15 bytes, the NUL
// one and the second tag 15, hence 31.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"frames and other tags", "<FILE T=\"x\">\n<FRAME LABEL=\"One\">a</FRAME>\n<P>b<FRAME>\n"
                                "<frame label=two-2.x>\n</FILE>\n",
       true, {"ONE", "", "TWO-2.X"}},
      {"names near FRAME", "<FRAMES LABEL=a><FRAM LABEL=b><FRAME LABEL=c><FRAME1 LABEL=d>", true,
       {"C"}},
      {"'>' inside quoted values", "<FRAME LABEL=\"a>b\" NEXT='<FRAME LABEL=x>'>", true, {"A>B"}},
      {"an apostrophe inside an apostrophe value", "<FRAME LABEL='Joe's pad' N=1>", true,
       {"JOE'S PAD"}},
      {"an apostrophe before '=' closes", "<FRAME LABEL='it'X='y'>", true, {"IT"}},
      {"a quote of the other kind", "<FRAME LABEL=\"say 'hi'\" B='a\"b'>", true, {"SAY 'HI'"}},
      {"tabs and line feeds as spaces, returns dropped", "<FRAME LABEL=\"a\tb\nc\r\nd\">", true,
       {"A B C D"}},
      {"bytes above 127 and long labels", "<FRAME LABEL=\"\xE9t\xE9\"><FRAME LABEL=" +
                                              std::string(70, 'q') + ">",
       true, {"\xE9T\xE9", std::string(64, 'Q')}},
      {"the last LABEL counts", "<FRAME LABEL=a Label='b' NEXT=c>", true, {"B"}},
      {"no blank between attributes", "<FRAME NEXT=\"x\"LABEL=\"y\">", true, {"Y"}},
      {"an attribute without a name", "<FRAME =x LABEL=y>", true, {"Y"}},
      {"blanks around '='", "<FRAME LABEL \n= \t'z' >", true, {"Z"}},
      {"comments holding tags", "<!-- <FRAME LABEL=no> --><FRAME LABEL=yes>", true, {"YES"}},
      {"an empty comment and one that closes nothing",
       "<!----><FRAME LABEL=a><!---> <FRAME LABEL=b> -- > --><FRAME LABEL=c>", true, {"A", "C"}},
      {"quotes mean nothing in declarations", "<!ENTITY a \"x>y\"><FRAME LABEL=b>", true, {"B"}},
      {"a declaration the text ends inside", "<FRAME LABEL=a><!-- <FRAME LABEL=b>", true, {"A"}},
      {"instructions", "<?SET MARKUPST=\"[\">[FRAME LABEL=x><?PLAY LOOP SOUND=a.wav ><?>"
                       "<? =v><FRAME LABEL=y>",
       true, {"Y"}},
      {"end tags hold anything to '>'", "</FRAME <FRAME LABEL=x> junk><FRAME LABEL=y>", true,
       {"Y"}},
      {"'<' that opens nothing", "a < b <1 <= <\n<<FRAME LABEL=a><", true, {"A"}},
      {"longest names", "<" + name32 + " " + name32 + "=v><?" + name32 + " " + name32 + "></" +
                            name32 + "><FRAME LABEL=a>",
       true, {"A"}},
      {"longest quoted value", "<FRAME LABEL=\"" + value240 + "\">", true,
       {std::string(64, 'V')}},
      {"a dropped return inside the longest value", "<FRAME LABEL=\"" + value240.substr(1) +
                                                        "\r\">",
       true, {std::string(64, 'V')}},
      {"unquoted values of any length", "<FRAME LABEL=" + std::string(500, 'u') + ">", true,
       {std::string(64, 'U')}},
      {"fifteen attributes", "<FRAME" + Attributes(14) + " LABEL=a><?X" + Attributes(15) + ">",
       true, {"A"}},
      {"the text ends at its NUL", std::string("<FRAME LABEL=a>\0<FRAME LABEL=b>", 31), true,
       {"A"}},
      {"no markup", "plain text", true, {}},
      {"empty", "", true, {}},

      {"a tag name too long", "<FRAME LABEL=a><" + name33 + ">", false, {}},
      {"an attribute name too long", "<FRAME " + name33 + "=a>", false, {}},
      {"an instruction name too long", "<?" + name33 + ">", false, {}},
      {"an end tag name too long", "</" + name33 + ">", false, {}},
      {"a quoted value too long", "<FRAME LABEL=\"" + value241 + "\">", false, {}},
      {"a return past the longest value", "<FRAME LABEL=\"" + value240 + "\r\">", false, {}},
      {"sixteen attributes", "<FRAME" + Attributes(16) + ">", false, {}},
      {"sixteen instruction attributes", "<?X" + Attributes(16) + ">", false, {}},
      {"no '='", "<FRAME LABEL>", false, {}},
      {"no value", "<FRAME LABEL=>", false, {}},
      {"a quote where a name belongs", "<FRAME LABEL=a\"b\">", false, {}},
      {"an instruction's '=' without value", "<?X A= >", false, {}},
      {"an instruction's stray character", "<?X , >", false, {}},
      {"the text ends inside a tag", "<FRAME LABEL=a><FRAME LABEL=b", false, {}},
      {"the text ends inside a quoted value", "<FRAME LABEL=\"ab", false, {}},
      {"an apostrophe that does not close, then a name alone", "<FRAME LABEL='a' 'b>", false, {}},
      {"the text ends behind an apostrophe value", "<FRAME LABEL='a'b'", false, {}},
      {"the text ends inside an end tag", "<FRAME LABEL=a></FRAME", false, {}},
      {"a NUL inside a tag", std::string("<FRAME LABEL=a\0>", 16), false, {}},
  };
  return cases;
}

// Reads each label up to its NUL, so a label of the full 64 characters depends on the 65th byte
// being zero.
std::vector<std::string> LabelsOf(const std::vector<FrameIndexRecord>& records) {
  std::vector<std::string> out;
  for (const FrameIndexRecord& r : records) out.emplace_back(r.label);
  return out;
}

// The fixture supplies what Search needs: a front end that answers boxes, and the exit hook whose
// exception Search catches to set ended.
class FrameSkim : public FrameIndexTest {};

TEST_F(FrameSkim, ReadsWhatTheScannerReadsWithoutABoxAndRefusesTheRest) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const Searched searched = Search(c.text.c_str(), CapacityLimit);
    // The row is checked against the scanner before the skim is asked, so a wrong expectation in
    // the table shows up as such. A failure here ends the whole test, not just this row.
    ASSERT_EQ(!searched.boxed, c.plain);
    const SkimmedFrames skim = SkimFrames(c.text.c_str(), CapacityLimit);
    EXPECT_EQ(skim.plain, c.plain);
    // After a refusal there are no records or cursor to hold the skim to; a wrong plain has
    // already been reported above.
    if (!c.plain || !skim.plain) continue;
    EXPECT_EQ(LabelsOf(skim.records), c.labels);
    // This compares raw bytes, so it covers offset, number and reserved, and also the bytes behind
    // a short label's NUL, which Search leaves zero.
    EXPECT_TRUE(SameRecords(skim.records, searched.records));
    EXPECT_EQ(skim.end, searched.end);
  }
}

// The limit stops the search behind the tag that reaches it, so markup the
// scanner would complain of further on is never read.
TEST_F(FrameSkim, StopsBehindTheLastTagTheLimitTakes) {
  // The third FRAME tag starts at offset 35 and its '>' is at 49; the tag without '=' starts at
  // 50, directly behind it. Reading one tag too far at limit 3 would therefore turn up as a
  // refusal.
  const std::string text = "<FRAME LABEL=a>x<FRAME LABEL=b> <P><FRAME LABEL=c><FRAME LABEL>";
  for (int limit = 1; limit <= 3; ++limit) {
    SCOPED_TRACE(limit);
    const Searched searched = Search(text.c_str(), limit);
    ASSERT_FALSE(searched.boxed);
    const SkimmedFrames skim = SkimFrames(text.c_str(), limit);
    ASSERT_TRUE(skim.plain);
    EXPECT_EQ(skim.records.size(), static_cast<std::size_t>(limit));
    EXPECT_TRUE(SameRecords(skim.records, searched.records));
    EXPECT_EQ(skim.end, searched.end);
    // The last size takes the whole text as one piece.
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
      const SkimmedFrames pieces =
          SkimFramesInPieces(text.c_str(), text.size(), limit, piece, false);
      // Some pieces hold the bad fourth tag, yet the joined result must not be refused for markup
      // that lies behind the limit.
      ASSERT_TRUE(pieces.plain) << piece;
      EXPECT_TRUE(SameRecords(pieces.records, skim.records)) << piece;
      EXPECT_EQ(pieces.end, skim.end) << piece;
    }
  }
  // A limit of 4 makes the search go on into the tag without '='.
  EXPECT_FALSE(SkimFrames(text.c_str(), 4).plain);
}

// Pieces that start inside a quoted value, a comment or a declaration read
// nonsense until they are back in step; the join must take nothing of that.
TEST_F(FrameSkim, PiecesJoinToTheOnePassAtEverySize) {
  std::vector<std::string> texts;
  // The refused texts go in too: the pieces must refuse just where the one pass does.
  for (const Case& c : Cases()) texts.push_back(c.text);
  // Only "out" and "last" are records. A piece starting inside the quoted value, the comment or
  // the apostrophe value meets in1, in2 or in3 as if it were a real tag.
  texts.push_back("<P T=\"<FRAME LABEL=in1>\"><!-- <FRAME LABEL=in2> --><FRAME LABEL=out>"
                  "<X A='<FRAME LABEL=in3>' B='it's'><FRAME LABEL=last>");
  // The comment ends at the first "-->". A piece starting at the FRAME inside it takes that "-->"
  // as part of a quoted value and reads on past the comment's end, so it is still out of step
  // there.
  texts.push_back("<!-- <FRAME LABEL=\"q -->\"> <FRAME LABEL=a>");
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const SkimmedFrames one = SkimFrames(text.c_str(), CapacityLimit);
    // Going one past the size gives the empty text a round too, and tries a piece larger than the
    // text. For the text with a NUL in the middle, size() counts the bytes behind the NUL, which
    // the pieces must leave out as the one pass does.
    for (std::size_t piece = 1; piece <= text.size() + 1; ++piece) {
      const SkimmedFrames pieces =
          SkimFramesInPieces(text.c_str(), text.size(), CapacityLimit, piece, false);
      ASSERT_EQ(pieces.plain, one.plain) << piece;
      if (!one.plain) continue;
      EXPECT_TRUE(SameRecords(pieces.records, one.records)) << piece;
      EXPECT_EQ(pieces.end, one.end) << piece;
    }
  }
}

// A text long enough to be split on the cores, whose pieces start inside
// values and comments that hold tags.
TEST_F(FrameSkim, ALongTextSplitOnTheCoresGivesTheOnePass) {
  std::string text = "<FILE>\n";
  // Builds a little over 2.5 MiB. Each round adds one real record and two FRAME tags that must not
  // count, in a value and in a comment. The filler of 0 to 72 bytes varies the length of the
  // rounds, so piece borders fall at different places in them. At roughly 137 bytes a round this
  // makes some 19,000 records, below CapacityLimit.
  for (int i = 0; text.size() < (std::size_t{5} << 19); ++i) {
    const std::string n = std::to_string(i);
    text += "<FRAME LABEL=\"F" + n + "\" NEXT='<FRAME LABEL=no" + n + ">'>\n<!-- <FRAME LABEL=c" +
            n + "> -->" + Repeat("text < more ", i % 7) + "<P>para</P></FRAME>\n";
  }
  const SkimmedFrames one = SkimFrames(text.c_str(), CapacityLimit);
  ASSERT_TRUE(one.plain);
  // More than 1000 records are needed for the limited run below, which copies the first 1000 of
  // them by iterator.
  ASSERT_GT(one.records.size(), 1000u);
  EXPECT_TRUE(SameRecords(one.records, Search(text.c_str(), CapacityLimit).records));
  // By size, 4093 bytes divide the text into more than 600 pieces and 1 << 20 into three.
  for (const std::size_t piece : {std::size_t{4093}, std::size_t{1} << 20, text.size() / 7}) {
    const SkimmedFrames pieces =
        SkimFramesInPieces(text.c_str(), text.size(), CapacityLimit, piece, true);
    ASSERT_TRUE(pieces.plain) << piece;
    EXPECT_TRUE(SameRecords(pieces.records, one.records)) << piece;
    EXPECT_EQ(pieces.end, one.end) << piece;
  }
  // No piece size is passed here, so the records must match whatever division the function settles
  // on.
  const SkimmedFrames chosen = SkimFramesOf(text.c_str(), text.size(), CapacityLimit);
  EXPECT_TRUE(SameRecords(chosen.records, one.records));
  // The limit falls in some piece past the first.
  const SkimmedFrames limited = SkimFramesInPieces(text.c_str(), text.size(), 1000, 4093, true);
  ASSERT_TRUE(limited.plain);
  ASSERT_EQ(limited.records.size(), 1000u);
  // Stopping early must not change what was found before: the records equal the first 1000 of the
  // full pass, offsets and numbers included.
  EXPECT_TRUE(SameRecords(limited.records,
                          std::vector<FrameIndexRecord>(one.records.begin(),
                                                        one.records.begin() + 1000)));
  // The full pass ended elsewhere, so the cursor is checked against a scanner search with the same
  // limit.
  EXPECT_EQ(limited.end, Search(text.c_str(), 1000).end);
}

}  // namespace
}  // namespace frameindex::testing
