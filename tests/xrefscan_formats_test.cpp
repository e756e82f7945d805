// The output formats of `xrefscan verify` end to end, each read back by a
// consumer that is not this project's: python3-jsonschema for json, the
// SARIF multitool for sarif, python3-junitparser for junit; and every
// format names the same places for the same set of breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/xrefscan_fixture.h"

namespace e2e {
namespace {

using nlohmann::json;

constexpr const char* kPython = "/usr/bin/python3";

// A place as "FILE:LINE:COLUMN:SEVERITY", FILE from the test's directory.
using Places = std::vector<std::string>;

class XrefscanFormatsTest : public XrefscanFixture {
 protected:
  // Every kind of break: a frame by label, by number and in another
  // document, a missing file, a missing program, a hotspot, one in the
  // document header, a value with a quote and the characters workflow
  // commands escape, and a markup warning; in a document whose name holds
  // a comma.
  void WriteBreaks() {
    const std::string longName(33, 'N');
    Write("docs/a,b.ide",
          "<FILE HELP=\"NOPE\">\n"
          "<FRAME LABEL=\"One\" NEXT=\"#9\">\n"
          "text <HOTSPOT>GO,NE:%</HOTSPOT>\n"
          "  <?PLAY SOUND=\"no.wav\">\n"
          "<?EXECUTE PROGRAM=\"nothere.exe -x\">\n"
          "<B " + longName + "=1>\n"
          "</FRAME>\n"
          "<FRAME LABEL=\"F2\" NEXT=\"it's\">\n"
          "</FRAME>\n"
          "<FRAME LABEL=\"F3\" NEXT=\"!other.ide!MISSING\">\n"
          "</FRAME>\n"
          "</FILE>\n");
    Write("docs/other.ide", "<FILE>\n<FRAME LABEL=\"X\">\n</FRAME>\n</FILE>\n");
  }

  Result VerifyAs(const std::string& format, const std::string& document = "docs/a,b.ide") {
    return Verify({"--yes", "--format", format, document});
  }

  // Runs a consumer; its output when it succeeded, a failure otherwise.
  std::string Consume(const std::string& program, const std::vector<std::string>& args) {
    Result r = Run(program, args);
    EXPECT_EQ(r.status, 0) << program << ": " << r.out << r.err;
    return r.out;
  }

  std::string Relative(const std::string& name) const {
    const std::string prefix = Path("");
    return name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name;
  }

  static std::string PlaceOf(const std::string& file, long line, long column, const char* severity) {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ":" + severity;
  }

  Places FromText(const std::string& out) const {
    Places places;
    const std::regex line(R"(^(.*):(\d+):(\d+): (error|warning): .*$)");
    std::smatch m;
    std::size_t at = 0;
    while (at < out.size()) {
      const std::size_t end = out.find('\n', at);
      const std::string one = out.substr(at, end - at);
      EXPECT_TRUE(std::regex_match(one, m, line)) << one;
      if (!m.empty())
        places.push_back(PlaceOf(Relative(m[1]), std::stol(m[2]), std::stol(m[3]),
                                 m[4] == "error" ? "error" : "warning"));
      at = end == std::string::npos ? out.size() : end + 1;
    }
    return places;
  }

  static Places FromJson(const std::string& out) {
    const json doc = json::parse(out);
    Places places;
    for (const json& f : doc["notFound"])
      places.push_back(PlaceOf(f["file"], f["line"], f["column"], "error"));
    for (const json& w : doc["warnings"])
      places.push_back(PlaceOf(w["file"], w["line"], w["column"], "warning"));
    return places;
  }

  static Places FromSarif(const std::string& out) {
    const json log = json::parse(out);
    const json& run = log["runs"][0];
    EXPECT_EQ(run["originalUriBaseIds"]["START"]["uri"].get<std::string>().rfind("file:///", 0),
              0u);
    Places places;
    for (const json& r : run["results"]) {
      const json& location = r["locations"][0]["physicalLocation"];
      EXPECT_EQ(location["artifactLocation"]["uriBaseId"], "START");
      std::string uri = location["artifactLocation"]["uri"];
      // The one byte of these names that a URI encodes.
      for (std::size_t at; (at = uri.find("%2C")) != std::string::npos;) uri.replace(at, 3, ",");
      places.push_back(PlaceOf(uri, location["region"]["startLine"],
                               location["region"]["startColumn"],
                               r["level"] == "warning" ? "warning" : "error"));
    }
    return places;
  }

  // Read back by junitparser: each failure's text is its place, and the
  // warnings are the suite's system-err lines.
  Places FromJunit(const std::string& out) {
    Write("out.xml", out);
    const std::string script =
        "import sys\n"
        "from junitparser import JUnitXml, Failure\n"
        "for suite in JUnitXml.fromfile(sys.argv[1]):\n"
        "    for case in suite:\n"
        "        for r in case.result:\n"
        "            if isinstance(r, Failure): print(r.text + ':error')\n"
        "    for line in (suite._elem.findtext('system-err') or '').splitlines():\n"
        "        print(line.split(': warning: ')[0] + ':warning')\n";
    Write("junit.py", script);
    Places places;
    const std::string lines = Consume(kPython, {Path("junit.py"), Path("out.xml")});
    for (std::size_t at = 0, end; at < lines.size(); at = end + 1) {
      end = lines.find('\n', at);
      places.push_back(lines.substr(at, end - at));
    }
    return places;
  }

  static Places FromGithub(const std::string& out) {
    Places places;
    const std::regex command(R"(^::(error|warning) file=([^,]*),line=(\d+),col=(\d+),title=[^:]*::.*$)");
    std::smatch m;
    for (std::size_t at = 0, end; at < out.size(); at = end + 1) {
      end = out.find('\n', at);
      const std::string one = out.substr(at, end - at);
      EXPECT_TRUE(std::regex_match(one, m, command)) << one;
      if (m.empty()) continue;
      std::string file = m[2];
      for (std::size_t pos; (pos = file.find("%2C")) != std::string::npos;) file.replace(pos, 3, ",");
      places.push_back(PlaceOf(file, std::stol(m[3]), std::stol(m[4]),
                               m[1] == "error" ? "error" : "warning"));
    }
    return places;
  }
};

TEST_F(XrefscanFormatsTest, EveryFormatNamesTheSamePlaces) {
  WriteBreaks();
  Result text = VerifyAs("text");
  ASSERT_EQ(text.status, 2) << text.err;
  Places expected = FromText(text.out);
  // What the document holds, so that no format passes by saying nothing.
  std::sort(expected.begin(), expected.end());
  Places breaks = {
      "docs/a,b.ide:1:1:error",   "docs/a,b.ide:2:1:error", "docs/a,b.ide:3:6:error",
      "docs/a,b.ide:4:3:error",   "docs/a,b.ide:5:1:error", "docs/a,b.ide:6:1:warning",
      "docs/a,b.ide:8:1:error",   "docs/a,b.ide:10:1:error",
  };
  std::sort(breaks.begin(), breaks.end());
  EXPECT_EQ(expected, breaks);

  const std::vector<std::pair<std::string, std::function<Places(const std::string&)>>> formats = {
      {"json", FromJson},
      {"sarif", FromSarif},
      {"junit", [this](const std::string& o) { return FromJunit(o); }},
      {"github", FromGithub},
  };
  for (const auto& [format, read] : formats) {
    SCOPED_TRACE(format);
    Result r = VerifyAs(format);
    EXPECT_EQ(r.status, 2) << r.err;  // warnings never change it
    Places places = read(r.out);
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, expected);
  }
}

TEST_F(XrefscanFormatsTest, JsonMeetsItsSchema) {
  WriteBreaks();
  for (const std::string& document : {std::string("docs/a,b.ide"), std::string("docs/none.ide")}) {
    SCOPED_TRACE(document);
    Result r = VerifyAs("json", document);
    Write("out.json", r.out);
    Consume(kPython, {"-m", "jsonschema", "-i", Path("out.json"),
                      ZUVA_SOURCE_DIR "/schema/xrefscan-results.schema.json"});
    const json doc = json::parse(r.out);
    ASSERT_EQ(doc["documents"].size(), 1u);
    if (document == "docs/none.ide") {
      EXPECT_FALSE(doc["documents"][0]["completed"]);
      EXPECT_EQ(doc["summary"]["failedDocuments"], json::array({"docs/none.ide"}));
      continue;
    }
    const json& d = doc["documents"][0];
    EXPECT_TRUE(d["completed"]);
    EXPECT_EQ(d["frames"], 3);
    EXPECT_EQ(d["notFound"], 7);
    EXPECT_EQ(d["framesVerified"],
              json::parse(R"([{"number":1,"label":"ONE"},{"number":2,"label":"F2"},)"
                          R"({"number":3,"label":"F3"}])"));
    EXPECT_EQ(doc["summary"]["new"], 7);
    EXPECT_EQ(doc["warnings"][0]["code"], "W0004");
    // The quote stays part of the value, unescaped: json has its own.
    EXPECT_EQ(doc["notFound"][5]["target"], "it's");
  }
}

TEST_F(XrefscanFormatsTest, SarifValidatesWithTheMultitool) {
  Result tool = Run("/bin/bash", {ZUVA_SOURCE_DIR "/tests/tools/sarif-multitool.sh",
                                  ZUVA_BINARY_DIR "/tools"});
  if (tool.status != 0) GTEST_SKIP() << "SARIF multitool could not be installed: " << tool.err;
  const std::string multitool = tool.out.substr(0, tool.out.find('\n'));
  WriteBreaks();
  Result r = VerifyAs("sarif");
  ASSERT_EQ(r.status, 2) << r.err;
  Write("out.sarif", r.out);
  Consume(multitool, {"validate", Path("out.sarif"), "-o", Path("validation.sarif")});
  const json validation = json::parse(ReadFile(Path("validation.sarif")));
  for (const json& result : validation["runs"][0]["results"])
    EXPECT_NE(result.value("level", "warning"), "error") << result.dump();
  const json log = json::parse(r.out);
  std::vector<std::string> rules;
  for (const json& rule : log["runs"][0]["tool"]["driver"]["rules"]) rules.push_back(rule["id"]);
  EXPECT_EQ(rules.front(), "FILE");
  EXPECT_NE(std::find(rules.begin(), rules.end(), "W0004"), rules.end());
}

TEST_F(XrefscanFormatsTest, GithubCommandsEscapeTheirDataAndProperties) {
  WriteBreaks();
  Result r = VerifyAs("github");
  EXPECT_NE(r.out.find("::error file=docs/a%2Cb.ide,line=3,col=6,title=NOT FOUND%3A FRAME::"
                       "NOT FOUND: FRAME 'GO,NE:%25' (HOTSPOT, frame 'ONE')\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("::warning file=docs/a%2Cb.ide,line=6,col=1,title=W0004::W0004 "),
            std::string::npos)
      << r.out;
}

// The end of the program names its place on standard error in every
// format, and a document format still writes a whole document.
TEST_F(XrefscanFormatsTest, TheUnrecoverableEndNamesItsPlace) {
  Write("bad.ide", "<FILE>\n<FRAME LABEL=\"A\">\n  <B HREF>\n</FRAME>\n</FILE>\n");
  for (const char* format : {"text", "json", "sarif", "junit", "github"}) {
    SCOPED_TRACE(format);
    Result r = VerifyAs(format, "bad.ide");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(Path("bad.ide") + ":3:3: error: Unrecoverable Error!\n"),
              std::string::npos)
        << r.err;
    if (std::string(format) == "json") {
      const json doc = json::parse(r.out);
      EXPECT_FALSE(doc["documents"].back()["completed"]);
      EXPECT_EQ(doc["warnings"][0]["code"], "W0006");
      EXPECT_EQ(doc["warnings"][0]["line"], 3);
    }
  }
}

}  // namespace
}  // namespace e2e
