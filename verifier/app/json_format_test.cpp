// The json format goes out in pieces of a fixed size: a document many
// pieces long, with a value longer than a piece and values that need
// escapes, must read back whole, and a stream that cannot be written must
// fail the format.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "verifier/app/findings.h"
#include "verifier/app/result_format.h"

namespace app {
namespace {

Finding NotFoundOf(const std::string& target, int frame) {
  Finding f;
  f.file = "/docs/main.ide";
  f.relative = "main.ide";
  f.where = {static_cast<std::uint32_t>(frame + 1), 3};
  f.kind = checks::EntryKind::Frame;
  f.target = target;
  f.tag = "HOTSPOT";
  f.frame = "F" + std::to_string(frame);
  f.frameNumber = frame;
  f.document = 0;
  return f;
}

Results ManyResults(const std::string& longValue) {
  Results results;
  results.startDirectory = "/docs";
  DocumentOutcome d;
  d.file = "/docs/main.ide";
  d.relative = "main.ide";
  d.frames = 5000;
  d.completed = true;
  for (int i = 1; i <= 5000; ++i) d.verified.push_back({"LABEL-" + std::to_string(i), i});
  results.documents.push_back(d);
  for (int i = 0; i < 3000; ++i) results.findings.push_back(NotFoundOf("T" + std::to_string(i), i));
  results.findings.push_back(NotFoundOf(longValue, 3000));
  results.findings.push_back(NotFoundOf("a \"quoted\" \\ value\n", 3001));
  results.findings.push_back(NotFoundOf(std::string("code page \xE9"), 3002));
  return results;
}

std::string Written(const Results& results, bool* ok) {
  std::FILE* out = std::tmpfile();
  *ok = MakeJsonFormat()->Finish(results, out);
  std::string text;
  std::rewind(out);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, got);
  std::fclose(out);
  return text;
}

TEST(JsonFormatTest, ADocumentOfManyPiecesReadsBackWhole) {
  const std::string longValue(200000, 'v');
  bool ok = false;
  const std::string text = Written(ManyResults(longValue), &ok);
  ASSERT_TRUE(ok);
  ASSERT_GT(text.size(), std::size_t{4} << 16);
  EXPECT_EQ(text.back(), '\n');
  const nlohmann::json doc = nlohmann::json::parse(text);
  ASSERT_EQ(doc["documents"][0]["framesVerified"].size(), 5000u);
  EXPECT_EQ(doc["documents"][0]["framesVerified"][4999]["label"], "LABEL-5000");
  const auto& found = doc["notFound"];
  ASSERT_EQ(found.size(), 3003u);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(found[i]["target"], "T" + std::to_string(i)) << i;
  EXPECT_EQ(found[3000]["target"], longValue);
  EXPECT_EQ(found[3001]["target"], "a \"quoted\" \\ value\n");
  EXPECT_EQ(found[3002]["target"], "code page \xEF\xBF\xBD");  // replaced, not cut short
  EXPECT_EQ(doc["summary"]["notFound"], 3003);
}

// The bytes to escape are looked for sixteen at a time: one at each place
// of a group, and past one or two plain groups, is escaped all the same.
TEST(JsonFormatTest, EveryByteToEscapeIsFoundWhereverItStands) {
  Results results;
  std::vector<std::string> expected;
  for (const char bad : {'"', '\\', '\x01', '\x1F', '\x7F', '\xE9'})
    for (const std::size_t at : {0u, 15u, 16u, 17u, 31u, 32u, 40u}) {
      std::string value = std::string(at, 'p') + bad + "tail";
      results.findings.push_back(NotFoundOf(value, static_cast<int>(expected.size())));
      if (bad == '\xE9') value.replace(at, 1, "\xEF\xBF\xBD");
      expected.push_back(value);
    }
  bool ok = false;
  const nlohmann::json doc = nlohmann::json::parse(Written(results, &ok));
  ASSERT_TRUE(ok);
  ASSERT_EQ(doc["notFound"].size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(doc["notFound"][i]["target"], expected[i]) << i;
}

TEST(JsonFormatTest, AStreamThatCannotBeWrittenFailsTheFormat) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_FALSE(MakeJsonFormat()->Finish(ManyResults("x"), full));
  std::fclose(full);
}

}  // namespace
}  // namespace app
