// The messages between a worker and its parent: what is written is read
// back whole and alike, however the pipe cuts it, and what cannot be a
// message is told apart from what is not all there yet.
#include "verifier/app/worker_channel.h"

#include <gtest/gtest.h>

namespace app::channel {
namespace {

Finding FullFinding() {
  Finding f;
  f.severity = Severity::Warning;
  f.file = "/docs/a b.ide";
  f.relative = "a b.ide";
  f.where = {70000, 3};
  f.kind = checks::EntryKind::Program;
  f.target = std::string("x\0y", 3);  // a NUL inside a value stays
  f.tag = "EXECUTE";
  f.attribute = "PROGRAM";
  f.frame = "F'1";
  f.frameNumber = 12;
  f.inDocumentHeader = true;
  f.pictureLink = "p.pic";
  f.standing = Standing::Known;
  f.document = 5;
  f.code = "W0004";
  f.message = "line\nbreak";
  return f;
}

TEST(WorkerChannelTest, FindingsAndDocumentsComeBackAsTheyWent) {
  const Finding sent = FullFinding();
  Finding got;
  ASSERT_TRUE(DecodeFinding(EncodeFinding(sent), &got));
  EXPECT_EQ(EncodeFinding(got), EncodeFinding(sent));
  EXPECT_EQ(got.target, sent.target);
  EXPECT_EQ(got.where.line, 70000u);
  EXPECT_EQ(got.standing, Standing::Known);

  DocumentOutcome document;
  document.file = "/d/x.ide";
  document.relative = "x.ide";
  document.frames = 3;
  document.verified = {{"A", 1}, {"", 2}};
  document.references = 4000000000ul;
  document.notFound = 2;
  document.completed = false;
  document.reason = "is empty";
  DocumentOutcome back;
  ASSERT_TRUE(DecodeDocument(EncodeDocument(document), &back));
  EXPECT_EQ(EncodeDocument(back), EncodeDocument(document));
  ASSERT_EQ(back.verified.size(), 2u);
  EXPECT_EQ(back.verified[1].number, 2);
  EXPECT_EQ(back.references, 4000000000ul);

  // A payload cut short or with bytes left over is no finding.
  const std::string payload = EncodeFinding(sent);
  EXPECT_FALSE(DecodeFinding(payload.substr(0, payload.size() - 1), &got));
  EXPECT_FALSE(DecodeFinding(payload + "x", &got));
  std::string huge = Encoder().Text("f").Text("r").Number(1).Number(1LL << 40).bytes();
  EXPECT_FALSE(DecodeDocument(huge, &back));
}

TEST(WorkerChannelTest, MessagesAreTakenWholeWhereverThePipeCutsThem) {
  const std::string stream = Frame(Kind::StepBegin, Encoder().Number(7).bytes()) +
                             Frame(Kind::Err, "Duplicate Frame Label: \"A\"\n") +
                             Frame(Kind::Done, "");
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    std::string buffer = stream.substr(0, cut);
    std::size_t offset = 0;
    std::vector<Message> got;
    Message message;
    int taken;
    while ((taken = TakeMessage(buffer, &offset, &message)) == 1) got.push_back(message);
    ASSERT_EQ(taken, 0) << cut;
    buffer.erase(0, offset);
    offset = 0;
    buffer += stream.substr(cut);
    while ((taken = TakeMessage(buffer, &offset, &message)) == 1) got.push_back(message);
    ASSERT_EQ(taken, 0);
    ASSERT_EQ(got.size(), 3u) << cut;
    EXPECT_EQ(got[0].kind, Kind::StepBegin);
    EXPECT_EQ(Decoder(got[0].payload).Number(), 7);
    EXPECT_EQ(got[1].payload, "Duplicate Frame Label: \"A\"\n");
    EXPECT_EQ(got[2].kind, Kind::Done);
    EXPECT_EQ(offset, buffer.size());
  }
  std::size_t offset = 0;
  Message message;
  EXPECT_EQ(TakeMessage(std::string("\x7f\0\0\0\0", 5), &offset, &message), -1);
  EXPECT_EQ(TakeMessage(std::string("\0\0\0\0\0", 5), &offset, &message), -1);
  EXPECT_EQ(offset, 0u);
}

// A Verdicts message grown in place behind another message is taken as
// one, with every verdict counted by its standing and every byte in order.
TEST(WorkerChannelTest, VerdictsGrownInPlaceComeBackAsOneMessage) {
  std::string pending = Frame(Kind::StepBegin, Encoder().Number(3).bytes());
  const std::size_t at = OpenVerdicts(&pending);
  const Standing standings[] = {Standing::New, Standing::Excluded, Standing::New, Standing::Known,
                                Standing::New};
  std::string lines;
  for (const Standing standing : standings) {
    const std::string line = "d.ide:" + std::to_string(lines.size()) + ": error: NOT FOUND\n";
    AddVerdictBytes(&pending, at, line.data(), line.size());
    CountVerdict(&pending, at, standing);
    lines += line;
  }
  CountVerdict(&pending, at, Standing::Excluded);  // excluded: counted, nothing printed
  pending += Frame(Kind::Done, "");

  std::size_t offset = 0;
  Message message;
  ASSERT_EQ(TakeMessage(pending, &offset, &message), 1);
  ASSERT_EQ(TakeMessage(pending, &offset, &message), 1);
  ASSERT_EQ(message.kind, Kind::Verdicts);
  Results::Printed counts;
  std::string_view bytes;
  ASSERT_TRUE(DecodeVerdicts(message.payload, &counts, &bytes));
  EXPECT_EQ(counts.fresh, 3u);
  EXPECT_EQ(counts.excluded, 2u);
  EXPECT_EQ(counts.known, 1u);
  EXPECT_EQ(bytes, lines);
  ASSERT_EQ(TakeMessage(pending, &offset, &message), 1);
  EXPECT_EQ(message.kind, Kind::Done);
  EXPECT_FALSE(DecodeVerdicts("short", &counts, &bytes));
}

}  // namespace
}  // namespace app::channel
