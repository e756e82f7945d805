// `xrefscan map` and `xrefscan verify --unreachable` end to end: the graph
// of a set read back as data, its schema checked by python3-jsonschema, the
// SVG Graphviz draws parsed as XML, and the frames nothing reaches told as
// warnings in the batch command's formats.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/xrefscan_fixture.h"

namespace e2e {
namespace {

using nlohmann::json;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kXrefscan = ZUVA_BINARY_DIR "/bin/xrefscan";

class XrefscanMapTest : public XrefscanFixture {
 protected:
  // a.ide: the header names A3 (a root); A1 -> A2 by NEXT, A2 -> b.ide's B1;
  // A3 -> A1 by a hotspot; A4 and A5 only refer to each other (no root
  // reaches them); A1 names a missing frame and a missing picture.
  // b.ide: B1 -> B2 by DISPLAY TEXT; B3 is named by A5 alone, which nothing
  // reaches.
  void WriteSet() {
    Write("docs/a.ide",
          "<FILE INDEX=\"A3\">\n"
          "<FRAME LABEL=\"A1\" NEXT=\"A2\" PREVIOUS=\"NOPE\">\n"
          "<GRAPHIC BOARDNO=\"missing.bmp\">\n"
          "</FRAME>\n"
          "<FRAME LABEL=\"A2\" NEXT=\"!b.ide!B1\">\n"
          "<GRAPHIC BOARDNO=\"pic.bmp\">\n"
          "</FRAME>\n"
          "<FRAME LABEL=\"A3\">\n"
          "<HOTSPOT>A1</HOTSPOT>\n"
          "</FRAME>\n"
          "<FRAME LABEL=\"A4\" NEXT=\"#5\">\n"
          "</FRAME>\n"
          "<FRAME LABEL=\"A5\" NEXT=\"A4\" INDEX=\"!b.ide!B3\">\n"
          "</FRAME>\n"
          "</FILE>\n");
    Write("docs/b.ide",
          "<FILE>\n"
          "<FRAME LABEL=\"B1\">\n"
          "<?DISPLAY TEXT=\"B2\">\n"
          "</FRAME>\n"
          "<FRAME LABEL=\"B2\">\n"
          "</FRAME>\n"
          "<FRAME LABEL=\"B3\">\n"
          "</FRAME>\n"
          "</FILE>\n");
    Write("docs/pic.bmp", "BM");
    Write("docs/set.lst", Path("docs/a.ide") + "\n" + Path("docs/b.ide") + "\n");
  }

  Result Map(const std::vector<std::string>& args) {
    std::vector<std::string> all{"map"};
    all.insert(all.end(), args.begin(), args.end());
    return Run(kXrefscan, all);
  }

  void Validate(const std::string& file, const std::string& schema) {
    Result r = Run(kPython, {"-m", "jsonschema", "-i", file, std::string(ZUVA_SOURCE_DIR "/schema/") + schema});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }

  // "DOC:LABEL" of a frame node of the json graph.
  static std::string FrameName(const json& graph, int document, int frame) {
    const json& doc = graph["documents"][document];
    return doc["relative"].get<std::string>() + ":" +
           doc["frames"][frame]["label"].get<std::string>();
  }
};

TEST_F(XrefscanMapTest, TheGraphHoldsEveryReferenceAndWhatNothingReaches) {
  WriteSet();
  Result r = Map({"--format", "json", "-o", Path("map.json"), "docs/set.lst"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  Validate(Path("map.json"), "xrefscan-map.schema.json");
  const json graph = json::parse(ReadFile(Path("map.json")));
  ASSERT_TRUE(graph["reachabilityKnown"]);
  ASSERT_EQ(graph["documents"].size(), 2u);
  EXPECT_EQ(graph["documents"][0]["relative"], "docs/a.ide");
  EXPECT_EQ(graph["documents"][0]["frames"].size(), 5u);
  EXPECT_EQ(graph["documents"][1]["frames"].size(), 3u);

  // Every edge as "FROM -> TO kind", FROM and TO "doc:label", "header",
  // "missing" or a file.
  std::multiset<std::string> edges;
  for (const json& e : graph["edges"]) {
    const int from = e["from"]["document"];
    std::string text = e["from"]["frame"].is_null() ? graph["documents"][from]["relative"].get<std::string>() + ":header"
                                                    : FrameName(graph, from, e["from"]["frame"]);
    text += " -> ";
    if (e["broken"]) text += "missing";
    else if (!e["to"].is_null()) text += FrameName(graph, e["to"]["document"], e["to"]["frame"]);
    else text += "file";
    edges.insert(text + " " + e["kind"].get<std::string>());
  }
  const std::multiset<std::string> expected = {
      "docs/a.ide:header -> docs/a.ide:A3 link",
      "docs/a.ide:A1 -> docs/a.ide:A2 link",
      "docs/a.ide:A1 -> missing link",
      "docs/a.ide:A1 -> missing file",
      "docs/a.ide:A2 -> docs/b.ide:B1 cross-document",
      "docs/a.ide:A2 -> file file",
      "docs/a.ide:A3 -> docs/a.ide:A1 hotspot",
      "docs/a.ide:A4 -> docs/a.ide:A5 link",
      "docs/a.ide:A5 -> docs/a.ide:A4 link",
      "docs/a.ide:A5 -> docs/b.ide:B3 cross-document",
      "docs/b.ide:B1 -> docs/b.ide:B2 display-text",
  };
  EXPECT_EQ(edges, expected);

  std::vector<std::string> unreachable;
  for (std::size_t d = 0; d < graph["documents"].size(); ++d)
    for (std::size_t f = 0; f < graph["documents"][d]["frames"].size(); ++f)
      if (!graph["documents"][d]["frames"][f]["reachable"])
        unreachable.push_back(FrameName(graph, static_cast<int>(d), static_cast<int>(f)));
  EXPECT_EQ(unreachable, (std::vector<std::string>{"docs/a.ide:A4", "docs/a.ide:A5", "docs/b.ide:B3"}));

  // The map is all it writes: no report beside the documents.
  EXPECT_FALSE(fs::exists(Path("docs/a.lnk")) || fs::exists(Path("docs/A.LNK")));
}

TEST_F(XrefscanMapTest, TheDrawingIsSvgThatNamesEveryFrame) {
  WriteSet();
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, std::vector<std::string>{"--files"}}) {
    std::vector<std::string> args = extra;
    args.insert(args.end(), {"-o", Path("map.svg"), "docs/set.lst"});
    Result r = Map(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Parsed by a real XML parser; every frame's label is drawn.
    Write("check.py",
          "import sys, xml.etree.ElementTree as ET\n"
          "root = ET.parse(sys.argv[1]).getroot()\n"
          "assert root.tag == '{http://www.w3.org/2000/svg}svg', root.tag\n"
          "texts = [t.text for t in root.iter('{http://www.w3.org/2000/svg}text')]\n"
          "print('\\n'.join(t for t in texts if t))\n");
    Result check = Run(kPython, {Path("check.py"), Path("map.svg")});
    ASSERT_EQ(check.status, 0) << check.err;
    for (const char* label : {"A1", "A2", "A3", "A4", "A5", "B1", "B2", "B3", "missing"})
      EXPECT_NE(check.out.find(std::string(label) + "\n"), std::string::npos) << label;
    EXPECT_EQ(check.out.find("pic.bmp\n") != std::string::npos, !extra.empty());
  }
  // A document of more frames than --collapse is one node; so is every one
  // with --documents-only.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--collapse", "4"}, std::vector<std::string>{"--documents-only"}}) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--format", "dot", "docs/set.lst"});
    Result r = Map(all);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"doc-0\" [id=\"doc-0\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"frame-0-0\" [id="), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"frame-1-0\" [id=") == std::string::npos, args[0] == "--documents-only");
  }
}

TEST_F(XrefscanMapTest, BadArgumentsAreSaidAndNothingIsWritten) {
  WriteSet();
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--format", "gif", "docs/a.ide"}, "--format takes svg, png, dot or json, not 'gif'"},
      {{"--collapse", "0", "docs/a.ide"}, "--collapse takes a number of frames"},
      {{"--format", "svg"}, "no FILE"},
      {{"-o", Path("out.svg"), "docs/none.ide"}, "nothing to draw"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    Result r = Map(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Path("out.svg")));
  }
}

TEST_F(XrefscanMapTest, UnreachableFramesAreWarningsInEveryFormat) {
  WriteSet();
  Result text = Verify({"--yes", "--unreachable", "docs/set.lst"});
  EXPECT_EQ(text.status, 2) << text.err;  // the two NOT FOUNDs; warnings never fail
  for (const char* line : {"docs/a.ide:11:1: warning: UNREACHABLE frame 'A4'",
                           "docs/a.ide:13:1: warning: UNREACHABLE frame 'A5'",
                           "docs/b.ide:7:1: warning: UNREACHABLE frame 'B3'"})
    EXPECT_NE(text.out.find(Path("") + line), std::string::npos) << line << "\n" << text.out;
  EXPECT_EQ(Count(text.out, "UNREACHABLE"), 3u);

  Result js = Verify({"--yes", "--unreachable", "--format", "json", "docs/set.lst"});
  Write("out.json", js.out);
  Validate(Path("out.json"), "xrefscan-results.schema.json");
  std::vector<std::string> warned;
  const json results = json::parse(js.out);
  for (const json& w : results["warnings"])
    if (w["code"] == "UNREACHABLE") warned.push_back(w["file"].get<std::string>() + ":" + std::to_string(w["line"].get<int>()));
  EXPECT_EQ(warned, (std::vector<std::string>{"docs/a.ide:11", "docs/a.ide:13", "docs/b.ide:7"}));

  Result sarif = Verify({"--yes", "--unreachable", "--format", "sarif", "docs/set.lst"});
  const json log = json::parse(sarif.out);
  int level = 0;
  for (const json& result : log["runs"][0]["results"])
    if (result["ruleId"] == "UNREACHABLE") level += result["level"] == "warning";
  EXPECT_EQ(level, 3);

  // Without every frame walked, nothing is judged, and it is said.
  Result part = Verify({"--yes", "--unreachable", "--start", "2", "docs/a.ide"});
  EXPECT_EQ(Count(part.out, "UNREACHABLE"), 0u);
  EXPECT_NE(part.err.find("not every frame of the set was verified"), std::string::npos) << part.err;

  // Not asked for, not looked for.
  Result plain = Verify({"--yes", "docs/set.lst"});
  EXPECT_EQ(Count(plain.out, "UNREACHABLE"), 0u);
}

}  // namespace
}  // namespace e2e
