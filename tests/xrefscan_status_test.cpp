// What fails the job: the exit status of `xrefscan verify` over found, not
// found, excluded, baseline and failed-run combinations, the summary it ends
// with, and how it ends on a signal or a closed pipe.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/xrefscan_fixture.h"

namespace {

using namespace e2e;

class XrefscanStatusTest : public XrefscanFixture {
 protected:
  // Runs python3 on `script` with `args`; false when it failed.
  bool Python(const std::string& script, const std::vector<std::string>& args,
              std::string* err = nullptr) {
    std::vector<std::string> all{"-c", script};
    all.insert(all.end(), args.begin(), args.end());
    const Result r = Run("/usr/bin/python3", all);
    if (err != nullptr) *err = r.err;
    return r.status == 0;
  }
  // A document of one frame with `count` hotspots to frames that are missing.
  std::string ManyBreaks(const std::string& name, int count) {
    std::string text = "<FILE>\n<FRAME LABEL=\"F1\">\n";
    for (int i = 0; i < count; ++i) text += "<HOTSPOT>ZZ" + std::to_string(i) + "</HOTSPOT>\n";
    return Write(name, text + "</FRAME>\n</FILE>\n");
  }
};

std::string Baseline(const std::string& entries) {
  return "{\"version\": 1, \"entries\": [" + entries + "]}\n";
}
std::string Entry(const std::string& doc, const std::string& kind, const std::string& target,
                  const std::string& frame, int count) {
  return "{\"document\": \"" + doc + "\", \"kind\": \"" + kind + "\", \"target\": \"" + target +
         "\", \"frame\": \"" + frame + "\", \"count\": " + std::to_string(count) + "}";
}

TEST_F(XrefscanStatusTest, TheStatusComesFromTheVerdictsThatAreNeitherExcludedNorKnown) {
  Frames("clean.ide", {"NEXT=\"F1\""});
  // LOST twice in frame F1, a sound in frame 2 that has no label of its own.
  Write("docs/broken.ide",
        "<FILE>\n<FRAME LABEL=\"F1\" NEXT=\"LOST\" PREVIOUS=\"LOST\">\n</FRAME>\n"
        "<FRAME>\n<?PLAY SOUND=\"sounds/no.wav\">\n</FRAME>\n</FILE>\n");
  const std::string lost2 = Entry("docs/broken.ide", "FRAME", "LOST", "F1", 2);
  const std::string lost1 = Entry("docs/broken.ide", "FRAME", "LOST", "F1", 1);
  const std::string wav = Entry("docs/broken.ide", "FILE", "sounds/no.wav", "#2", 1);
  Write("both.json", Baseline(lost2 + ", " + wav));
  Write("lost1.json", Baseline(lost1 + ", " + wav));
  Write("lost2.json", Baseline(lost2));
  Write("empty.lst", "\n   \n");
  Write("none.lst", "");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* counts;  // the summary's counts, after "N references checked, "
  } cases[] = {
      {{"clean.ide"}, 0, "0 not found (0 excluded, 0 known, 0 new)"},
      {{"docs/broken.ide"}, 2, "3 not found (0 excluded, 0 known, 3 new)"},
      {{"--exclude", "*.WAV", "docs/broken.ide"}, 2, "3 not found (1 excluded, 0 known, 2 new)"},
      {{"--exclude", "sounds\\*", "--exclude", "lost", "docs/broken.ide"}, 0,
       "3 not found (3 excluded, 0 known, 0 new)"},
      {{"--baseline", "both.json", "docs/broken.ide"}, 0, "3 not found (0 excluded, 3 known, 0 new)"},
      // A key occurring more often than the baseline counts is new.
      {{"--baseline", "lost1.json", "docs/broken.ide"}, 2,
       "3 not found (0 excluded, 2 known, 1 new)"},
      {{"--baseline", "lost2.json", "--exclude", "*.wav", "docs/broken.ide"}, 0,
       "3 not found (1 excluded, 2 known, 0 new)"},
      // A run that could not be done outranks the verdicts, new or not.
      {{"missing.ide", "--baseline", "both.json", "docs/broken.ide"}, 1,
       "3 not found (0 excluded, 3 known, 0 new)"},
      {{"missing.ide", "docs/broken.ide"}, 1, "3 not found (0 excluded, 0 known, 3 new)"},
      {{"empty.lst"}, 1, "0 not found (0 excluded, 0 known, 0 new)"},
      {{"none.lst"}, 1, "0 not found (0 excluded, 0 known, 0 new)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--yes"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Verify(args);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
    EXPECT_NE(r.err.find(std::string(" checked, ") + c.counts + "\n"), std::string::npos)
        << line << "\n" << r.err;
  }
  // The run before wrote a report holding errors; the clean one's is gone.
  EXPECT_TRUE(fs::exists(Path("docs/broken.LNK")));
  EXPECT_FALSE(fs::exists(Path("clean.LNK")));
  for (const char* list : {"none.lst", "empty.lst"}) {
    const Result r = Verify({list});
    EXPECT_NE(r.err.find("xrefscan verify: no document to verify: "), std::string::npos) << r.err;
  }
}

TEST_F(XrefscanStatusTest, TheSummaryNamesWhatFailedAndQuietLeavesOutOnlyWhatWentWell) {
  Frames("clean.ide", {"NEXT=\"F1\""});
  Frames("broken.ide", {"NEXT=\"LOST\""});
  Result r = Verify({"clean.ide", "missing.ide", "broken.ide", "missing.ide"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Status: Link Verification Complete\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("xrefscan: 2 documents verified, 2 references checked, 1 not found "
                       "(0 excluded, 0 known, 1 new)\n"
                       "xrefscan: could not verify: missing.ide\n"
                       "xrefscan: done in "),
            std::string::npos)
      << r.err;

  // Nothing failed: quiet says nothing at all.
  r = Verify({"--quiet", "clean.ide"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Quiet keeps the errors and what failed, and drops the status boxes.
  fs::remove(Path("broken.LNK"));
  r = Verify({"--quiet", "broken.ide", "missing.ide"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("Status: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("done in"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.rfind("ERROR: Could not load IDE file. Make sure a file has been selected.\n", 0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find("xrefscan: 1 document verified, 1 reference checked, 1 not found "
                       "(0 excluded, 0 known, 1 new)\n"
                       "xrefscan: could not verify: missing.ide\n"),
            std::string::npos)
      << r.err;
}

TEST_F(XrefscanStatusTest, AWrittenBaselineMakesTheSameBreaksKnownAndTellsTheFixedOnes) {
  Write("docs/a.ide",
        "<FILE HELP=\"NOPE\">\n<FRAME LABEL=\"F1\" NEXT=\"LOST\">\n</FRAME>\n"
        "<FRAME NEXT=\"LOST\">\n<?PLAY SOUND=\"x.wav\">\n</FRAME>\n</FILE>\n");
  Result r = Verify({"--exclude", "*.wav", "--write-baseline", "base/known.json", "docs/a.ide"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("xrefscan verify: cannot write " + Path("base/known.json") +
                       ": No such file or directory\n"),
            std::string::npos)
      << r.err;
  fs::create_directories(Path("base"));
  // Writing a baseline judges the verdicts as before.
  r = Verify({"--yes", "--exclude", "*.wav", "--write-baseline", "base/known.json", "docs/a.ide"});
  ASSERT_EQ(r.status, 2) << r.err;
  const std::string baseline = ReadFile(Path("base/known.json"));
  EXPECT_EQ(baseline,
                std::string("{\n  \"version\": 1,\n  \"entries\": [\n") +
                          "    {\n      \"document\": \"docs/a.ide\",\n      \"kind\": \"FRAME\",\n"
                          "      \"target\": \"LOST\",\n      \"frame\": \"#2\",\n"
                          "      \"count\": 1\n    },\n"
                          "    {\n      \"document\": \"docs/a.ide\",\n      \"kind\": \"FRAME\",\n"
                          "      \"target\": \"LOST\",\n      \"frame\": \"F1\",\n"
                          "      \"count\": 1\n    },\n"
                          "    {\n      \"document\": \"docs/a.ide\",\n      \"kind\": \"FRAME\",\n"
                          "      \"target\": \"NOPE\",\n      \"frame\": \"\",\n"
                          "      \"count\": 1\n    }\n  ]\n}\n");
  std::string err;
  EXPECT_TRUE(Python("import json, sys, jsonschema\n"
                     "jsonschema.validate(json.load(open(sys.argv[1])), json.load(open(sys.argv[2])))",
                     {Path("base/known.json"), ZUVA_SOURCE_DIR "/schema/xrefscan-baseline.schema.json"},
                     &err))
      << err;

  // Lines moved and a break mended: the rest stay known, the mended one is fixed.
  Write("docs/a.ide",
        "\n\n<FILE HELP=\"NOPE\">\n<FRAME LABEL=\"F1\" NEXT=\"F1\">\n</FRAME>\n"
        "<FRAME NEXT=\"LOST\">\n<?PLAY SOUND=\"x.wav\">\n</FRAME>\n</FILE>\n");
  r = Verify({"--yes", "--exclude", "*.wav", "--baseline", "base/known.json", "docs/a.ide"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("3 not found (1 excluded, 2 known, 0 new)\n"
                       "xrefscan: fixed since the baseline: docs/a.ide: FRAME 'LOST' (frame 'F1')\n"),
            std::string::npos)
      << r.err;

  // A malformed baseline is refused before any run, naming the file.
  Write("bad.json", Baseline(Entry("a", "LINK", "x", "", 1)));
  r = Verify({"--baseline", "bad.json", "docs/a.ide"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "xrefscan verify: --baseline bad.json: entry 1 \"kind\" must be FILE, FRAME or "
            "PROGRAM, not \"LINK\"\n");
  EXPECT_EQ(r.out, "");
  // A baseline is not written from runs that were not all done.
  r = Verify({"--yes", "--write-baseline", "base/known.json", "missing.ide", "docs/a.ide"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("known.json not written: not every document was verified"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFile(Path("base/known.json")), baseline);
}

// The report goes to a FIFO the test reads slowly: the run is held in a
// write of the report when the signal comes, so the stop is seen mid-run.
TEST_F(XrefscanStatusTest, ASignalEndsTheRunBeforeTheNextReferenceWithTheEntryAndLineWhole) {
  const int total = 5000;
  ManyBreaks("many.ide", total);
  const std::string fifo = Path("report.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    int signal;
    int status;
    const char* format;
  } cases[] = {{SIGINT, 130, "text"}, {SIGTERM, 143, "json"}};
  for (const auto& c : cases) {
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const pid_t pid =
        Spawn(ZUVA_BINARY_DIR "/bin/xrefscan",
              {"verify", "--yes", "--format", c.format, "-o", fifo, "many.ide"});
    ASSERT_GT(pid, 0);
    fcntl(reader, F_SETFL, 0);
    std::string report;
    char buffer[4096];
    // Some of the report, then the signal while the run waits to write more.
    for (int waits = 0; report.size() < 8192 && waits < 500;) {
      const ssize_t got = read(reader, buffer, sizeof buffer);
      if (got < 0) break;
      if (got == 0) {  // the program has not opened the report yet
        ++waits;
        usleep(10 * 1000);
        continue;
      }
      report.append(buffer, static_cast<std::size_t>(got));
    }
    usleep(100 * 1000);
    kill(pid, c.signal);
    for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;)
      report.append(buffer, static_cast<std::size_t>(got));
    close(reader);
    const Result r = Wait(pid);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find("xrefscan: interrupted\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Link Verification Complete"), std::string::npos) << r.err;
    const std::size_t entries = Count(report, "' NOT FOUND");
    EXPECT_GT(entries, 0u);
    EXPECT_LT(entries, static_cast<std::size_t>(total));
    EXPECT_EQ(report.substr(report.rfind("' NOT FOUND")), "' NOT FOUND\r\n")
        << "the last entry is whole";
    if (std::string(c.format) == "text") {
      EXPECT_EQ(Count(r.out, "\n"), entries) << "one line for every entry written";
      EXPECT_EQ(Count(r.out, ": error: NOT FOUND: FRAME 'ZZ"), entries);
      EXPECT_EQ(r.out.back(), '\n');
    } else {
      // The document format still prints what was found, as one document.
      Write("found.json", r.out);
      std::string err;
      EXPECT_TRUE(Python("import json, sys\njson.load(open(sys.argv[1]))", {Path("found.json")},
                         &err))
          << err;
      EXPECT_NE(r.out.find("ZZ0"), std::string::npos);
    }
  }
}

// Into a regular file standard output goes in blocks, but a box never
// overtakes a verdict made before it. Standard error is a FIFO kept full,
// so the run is held in the write of its first box, a markup warning in
// the middle of the frame: the verdicts before it are in the file then.
TEST_F(XrefscanStatusTest, IntoAFileTheVerdictsMadeBeforeABoxAreOutWhileItIsShown) {
  std::string text = "<FILE>\n<FRAME LABEL=\"F1\">\n";
  for (int i = 0; i < 20; ++i) text += "<HOTSPOT>ZZ" + std::to_string(i) + "</HOTSPOT>\n";
  text += "<B " + std::string(33, 'N') + "=1>\n";
  for (int i = 20; i < 25; ++i) text += "<HOTSPOT>ZZ" + std::to_string(i) + "</HOTSPOT>\n";
  Write("box.ide", text + "</FRAME>\n</FILE>\n");
  // Its index built first: a build reads every tag too, and shows the box
  // before the walk has made any verdict.
  ASSERT_EQ(Verify({"--yes", "box.ide"}).status, 2);
  ASSERT_EQ(unlink(Path("box.LNK").c_str()), 0);  // no overwrite question either
  const std::string fifo = Path(".errbox");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_GE(filler, 0);
  ASSERT_GT(fcntl(filler, F_SETPIPE_SZ, 4096), 0);
  const std::string fill(4096, '.');
  while (write(filler, fill.data(), fill.size()) > 0) {
  }
  const pid_t pid = Spawn(ZUVA_BINARY_DIR "/bin/xrefscan", {"verify", "--yes", "box.ide"}, {}, "box");
  ASSERT_GT(pid, 0);
  bool held = false;
  for (int waits = 0; !held && waits < 1000; ++waits) {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    std::getline(wchan, where);
    held = where.find("pipe_write") != std::string::npos;
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(held) << "the run never waited to write its box";
  const std::string whileShown = ReadFile(Path(".outbox"));
  close(filler);
  // Drained until the program is done, for at most ten seconds.
  std::string err;
  char buffer[4096];
  int status = -1;
  for (int waits = 0; waits < 1000; ++waits) {
    for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;)
      err.append(buffer, static_cast<std::size_t>(got));
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;)
    err.append(buffer, static_cast<std::size_t>(got));
  close(reader);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(err.find("W0004"), std::string::npos) << err;
  EXPECT_EQ(Count(whileShown, ": error: NOT FOUND: FRAME 'ZZ"), 20u) << whileShown;
  EXPECT_EQ(Count(ReadFile(Path(".outbox")), ": error: NOT FOUND: FRAME 'ZZ"), 25u);
}

// `xrefscan verify ... | head`: the reader goes away after a few lines.
TEST_F(XrefscanStatusTest, AClosedPipeEndsTheCommandQuietly) {
  ManyBreaks("many.ide", 5000);
  const std::string fifo = Path("out.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t pid = Spawn(ZUVA_BINARY_DIR "/bin/xrefscan", {"verify", "many.ide"}, {}, "", fifo);
  ASSERT_GT(pid, 0);
  const int reader = open(fifo.c_str(), O_RDONLY);  // once the program opens its end
  ASSERT_GE(reader, 0);
  char buffer[512];
  EXPECT_GT(read(reader, buffer, sizeof buffer), 0);
  close(reader);
  const Result r = Wait(pid);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  // The run stopped: the report ends within the document.
  EXPECT_LT(Count(ReadFile(Path("many.LNK")), "' NOT FOUND"), 5000u);
}

}  // namespace
