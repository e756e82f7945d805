// `xrefscan verify --jobs N` end to end: runs done side by side give what
// the serial command gives, byte for byte (standard output, standard error
// but for the summary's time, every file written, the exit status), and a
// worker that dies is a failure, never a silent success.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "tests/xrefscan_fixture.h"

namespace {

using namespace e2e;

// Standard error with the one line that differs from run to run left out.
std::string WithoutTime(const std::string& err) {
  std::string kept;
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(at, end - at);
    if (line.rfind("xrefscan: done in ", 0) != 0) kept += line;
    at = end;
  }
  return kept;
}

struct Outcome {
  int status = 0;
  std::string out, err;
  std::map<std::string, std::string> files;  // every file in the directory, by name
};

class XrefscanJobsTest : public XrefscanFixture {
 protected:
  // Every file under the test's directory, with its bytes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path()))
      if (entry.is_regular_file())
        files[fs::relative(entry.path(), dir_.path()).string()] = ReadFile(entry.path());
    return files;
  }

  void Clear() {
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
  }

  // A document written with a fixed time: its index file carries the
  // document's stamp, and two setups must give the same bytes.
  void Doc(const std::string& name, const std::string& text) {
    Write(name, text);
    const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    utimensat(AT_FDCWD, Path(name).c_str(), times, 0);
  }

  // Sets the directory up afresh, runs the command, and takes what it left.
  Outcome RunWith(const std::function<void()>& setup, const std::vector<std::string>& args,
                  const char* jobs) {
    Clear();
    WriteWinIni("DOCS=D:\n", "D=" + dir_.path() + "/docs\n");
    setup();
    std::vector<std::string> all{"--jobs", jobs};
    all.insert(all.end(), args.begin(), args.end());
    const Result r = Verify(all);
    Outcome outcome;
    outcome.status = r.status;
    outcome.out = r.out;
    outcome.err = WithoutTime(r.err);
    outcome.files = Files();
    return outcome;
  }

  void ExpectSameBothWays(const std::function<void()>& setup, const std::vector<std::string>& args,
                          const std::string& what) {
    const Outcome serial = RunWith(setup, args, "1");
    const Outcome parallel = RunWith(setup, args, "8");
    EXPECT_EQ(parallel.status, serial.status) << what << "\n" << parallel.err;
    EXPECT_EQ(parallel.out, serial.out) << what;
    EXPECT_EQ(parallel.err, serial.err) << what;
    EXPECT_EQ(parallel.files.size(), serial.files.size()) << what;
    for (const auto& [name, bytes] : serial.files) {
      const auto found = parallel.files.find(name);
      if (found == parallel.files.end()) {
        ADD_FAILURE() << what << ": " << name << " not written with --jobs 8";
        continue;
      }
      EXPECT_EQ(found->second, bytes) << what << ": " << name;
    }
    for (const auto& entry : parallel.files)
      if (serial.files.count(entry.first) == 0)
        ADD_FAILURE() << what << ": " << entry.first << " written only with --jobs 8";
  }

  // Documents that refer to each other: a hub, one with duplicate labels
  // (a box when its index is built) and one with a markup warning (a box
  // and a finding when its index is built and again in its walk), both
  // referred to by many documents before their own entries; an empty
  // document and a missing one that cannot be loaded.
  void WriteSet() {
    const std::string longName(33, 'N');
    Doc("docs/hub.ide",
        "<FILE>\n<FRAME LABEL=\"H1\" NEXT=\"!dup.ide!D1\">\n<HOTSPOT>H2</HOTSPOT>\n</FRAME>\n"
        "<FRAME LABEL=\"H2\" NEXT=\"!warn.ide!W1\">\n</FRAME>\n"
        "<FRAME LABEL=\"H3\" NEXT=\"!a2.ide!MISSING\">\n</FRAME>\n</FILE>\n");
    Doc("docs/dup.ide",
        "<FILE>\n<FRAME LABEL=\"D1\" NEXT=\"!hub.ide!H1\">\n</FRAME>\n"
        "<FRAME LABEL=\"d1\">\n</FRAME>\n<FRAME LABEL=\"D2\" NEXT=\"LOST\">\n</FRAME>\n</FILE>\n");
    Doc("docs/warn.ide", "<FILE>\n<FRAME LABEL=\"W1\" NEXT=\"!dup.ide!D2\">\n<B " + longName +
                             "=1>\n</FRAME>\n</FILE>\n");
    for (int i = 1; i <= 8; ++i) {
      const std::string n = std::to_string(i), next = std::to_string(i % 8 + 1);
      Doc("docs/a" + n + ".ide",
          "<FILE HELP=\"!hub.ide!H2\">\n"
          "<FRAME LABEL=\"F1\" NEXT=\"!dup.ide!D1\">\n<HOTSPOT>F2</HOTSPOT>\n"
          "<?DISPLAY TEXT=\"!warn.ide!W1\">\n</FRAME>\n"
          "<FRAME LABEL=\"F2\" NEXT=\"!a" + next + ".ide!F1\">\n<?PLAY SOUND=\"s" + n +
              ".wav\">\n</FRAME>\n"
          "<FRAME LABEL=\"F3\" NEXT=\"" + (i % 3 == 0 ? "GONE" : "F1") + "\">\n</FRAME>\n</FILE>\n");
    }
    Doc("docs/empty.ide", "");
    Write("docs/docs.lst",
          "$(DOCS)/a1.ide\n$(DOCS)/hub.ide\n$(DOCS)/a2.ide\n$(DOCS)/empty.ide\n$(DOCS)/a3.ide\n"
          "$(DOCS)/a4.ide\n$(DOCS)/dup.ide\n$(DOCS)/a5.ide\n\n$(DOCS)/warn.ide\n$(DOCS)/a6.ide\n"
          "$(DOCS)/missing.ide\n$(DOCS)/a7.ide\n$(DOCS)/a8.ide\n");
  }
};

TEST_F(XrefscanJobsTest, EveryOptionGivesTheSerialResultsOnASetThatRefersToItself) {
  const auto set = [this] { WriteSet(); };
  const auto withOldReports = [this] {
    WriteSet();
    Write("docs/a3.LNK", "an older report\r\n");
    Write("docs/dup.LNK", "another\r\n");
  };
  const auto withSomeIndexes = [this] {
    WriteSet();
    // Built by an earlier command: loads of these find them current.
    const Result r = Verify({"--jobs", "1", "--report-dir", "scratch", "docs/dup.ide", "docs/a5.ide"});
    EXPECT_NE(r.status, 1) << r.err;
    fs::remove_all(Path("scratch"));
  };
  const auto withBaseline = [this] {
    WriteSet();
    Write("base.json", "");
    const Result r = Verify({"--jobs", "1", "--index-dir", "scratch", "--report-dir", "scratch",
                             "--write-baseline", "base.json", "docs/a1.ide", "docs/a3.ide"});
    EXPECT_EQ(r.status, 2) << r.err;
    fs::remove_all(Path("scratch"));
  };
  const std::string list = "docs/docs.lst";
  struct Case {
    std::function<void()> setup;
    std::vector<std::string> args;
  } cases[] = {
      {set, {list}},
      {set, {"--all-messages", list}},
      {set, {"--format", "json", list}},
      {set, {"--format", "sarif", list}},
      {set, {"--format", "junit", list}},
      {set, {"--format", "github", list}},
      {set, {"--append", list}},
      {set, {"--yes", "-o", "all.lnk", list}},
      {set, {"--one-frame", "docs/a1.ide", "docs/a1.ide", "docs/a2.ide", "docs/a2.ide",
             "docs/a2.ide", "docs/dup.ide"}},
      {set, {"--all-messages", "docs/a1.ide", "docs/a1.ide", "docs/a4.ide", "docs/a1.ide", list}},
      {withOldReports, {list}},
      {withOldReports, {"--yes", list}},
      {withSomeIndexes, {list}},
      {set, {"--exclude", "*.wav", "--exclude", "!a2.ide!*", list}},
      {withBaseline, {"--baseline", "base.json", list}},
      {set, {"--write-baseline", "new.json", "docs/a1.ide", "docs/a2.ide", "docs/hub.ide"}},
      {set, {"--index-dir", "idx", "--report-dir", "rep", list}},
      {set, {"--quiet", list}},
      {set, {"--no-progress", "--start", "2", list}},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& arg : c.args) what += arg + " ";
    ExpectSameBothWays(c.setup, c.args, what);
  }
}

TEST_F(XrefscanJobsTest, TheSampleSetAndTheAcceptanceDocumentsGiveTheSerialResults) {
  const auto sample = [this] {
    for (const auto& entry : fs::recursive_directory_iterator(ZUVA_SOURCE_DIR "/examples"))
      if (entry.is_regular_file())
        Doc("docs/" + fs::relative(entry.path(), ZUVA_SOURCE_DIR "/examples").string(),
            ReadFile(entry.path()));
    WriteWinIni("SAMPLE=D:\n", "D=" + dir_.path() + "/docs\n");
  };
  const auto acceptance = [this] {
    Doc("help/xrefscan.ide", ReadFile(ZUVA_SOURCE_DIR "/product/help/xrefscan.ide"));
    Doc("docs/a,b.ide",
        "<FILE HELP=\"NOPE\">\n<FRAME LABEL=\"One\" NEXT=\"#9\">\ntext <HOTSPOT>GO,NE:%</HOTSPOT>\n"
        "  <?PLAY SOUND=\"no.wav\">\n<?EXECUTE PROGRAM=\"nothere.exe -x\">\n<B " +
            std::string(33, 'N') + "=1>\n</FRAME>\n<FRAME LABEL=\"F2\" NEXT=\"it's\">\n</FRAME>\n"
            "<FRAME LABEL=\"F3\" NEXT=\"!other.ide!MISSING\">\n</FRAME>\n</FILE>\n");
    Doc("docs/other.ide", "<FILE>\n<FRAME LABEL=\"X\">\n</FRAME>\n</FILE>\n");
    Doc("Docs/Guide.IDE",
        "<FILE HELP=\"NOPE\">\n<FRAME LABEL=\"One\" NEXT=\"F2\">\ntext <HOTSPOT>GONE</HOTSPOT>\n"
        "  <?PLAY SOUND=\"no.wav\">\n</FRAME>\n<FRAME LABEL=\"F2\">\n</FRAME>\n</FILE>\n");
    Frames("d.ide", {"NEXT=\"X1\"", "NEXT=\"X2\"", "NEXT=\"X3\""});
  };
  // The sample's picture link file is made by the sample's own script.
  const auto sampleWithPictures = [&] {
    sample();
    const Result r = Run("/usr/bin/python3", {Path("docs/make-piclink.py"), Path("docs/pictures/tour.pic")});
    EXPECT_EQ(r.status, 0) << r.err;
  };
  struct Case {
    std::function<void()> setup;
    std::vector<std::string> args;
  } cases[] = {
      {sampleWithPictures, {"docs/docs.lst"}},
      {sampleWithPictures, {"--all-messages", "--format", "json", "docs/docs.lst"}},
      {sampleWithPictures, {"--all-messages", "--append", "-o", "report.lnk", "docs/docs.lst"}},
      {acceptance, {"help/xrefscan.ide", "docs/a,b.ide", "docs/other.ide", "Docs/Guide.IDE", "d.ide"}},
      {acceptance, {"--format", "sarif", "docs/a,b.ide", "docs/GUIDE.ide", "help/xrefscan.ide"}},
      {acceptance, {"--one-frame", "d.ide", "d.ide", "d.ide", "docs/a,b.ide", "docs/other.ide"}},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& arg : c.args) what += arg + " ";
    ExpectSameBothWays(c.setup, c.args, what);
  }
}

TEST_F(XrefscanJobsTest, AnUnrecoverableEndInOneRunEndsTheCommandWhereTheSerialOneEnds) {
  const auto setup = [this] {
    WriteSet();
    Doc("docs/unreadable.ide", "<FILE>\n<FRAME LABEL=\"X\">\n<TAG/>\n</FRAME>\n</FILE>\n");
    Doc("docs/broken.ide",
        "<FILE>\n<FRAME LABEL=\"F1\" NEXT=\"LOST\">\n</FRAME>\n"
        "<FRAME LABEL=\"F2\" NEXT=\"!unreadable.ide!X\">\n</FRAME>\n</FILE>\n");
  };
  for (const char* format : {"text", "json"}) {
    const std::vector<std::string> args = {"--format", format, "docs/a1.ide", "docs/a2.ide",
                                           "docs/broken.ide"};
    const Outcome serial = RunWith(setup, args, "1");
    const Outcome parallel = RunWith(setup, args, "4");
    EXPECT_EQ(serial.status, 1);
    EXPECT_EQ(parallel.status, serial.status);
    EXPECT_EQ(parallel.out, serial.out) << format;
    EXPECT_EQ(parallel.err, serial.err) << format;
    EXPECT_EQ(parallel.files, serial.files) << format;
  }
}

// The pids of the processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end while its stat is read: the read then fails.
    std::string text;
    try {
      std::ifstream stat(entry.path() / "stat");
      text.assign(std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
      continue;
    }
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
      children.push_back(std::stoi(name));
  }
  return children;
}

TEST_F(XrefscanJobsTest, AWorkerKilledMidRunIsAFailureThatNamesItsDocument) {
  std::string text = "<FILE>\n";
  for (int i = 1; i <= 30000; ++i)
    text += "<FRAME LABEL=\"L" + std::to_string(i) + "\" NEXT=\"L" + std::to_string(i % 30000 + 1) +
            "\">\n<HOTSPOT>L1</HOTSPOT> <?PLAY SOUND=\"x.wav\">\n</FRAME>\n";
  Write("big1.ide", text + "</FILE>\n");
  Write("big2.ide", text + "</FILE>\n");
  // Small ones behind: a worker is given its next chain while it runs one,
  // and the one killed had been given small3 before it could take it.
  for (const char* name : {"small3.ide", "small4.ide", "small5.ide"})
    Write(name, "<FILE>\n<FRAME LABEL=\"A\">\n</FRAME>\n</FILE>\n");
  const pid_t pid = Spawn(ZUVA_BINARY_DIR "/bin/xrefscan",
                          {"verify", "--jobs", "2", "--all-messages", "big1.ide", "big2.ide",
                           "small3.ide", "small4.ide", "small5.ide"});
  ASSERT_GT(pid, 0);
  // The workers start once the command has read its settings.
  std::vector<pid_t> workers;
  for (int i = 0; i < 500 && workers.size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    workers = ChildrenOf(pid);
  }
  ASSERT_EQ(workers.size(), 2u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The one verifying the first document: the lower pid, forked first.
  kill(std::min(workers[0], workers[1]), SIGKILL);
  const Result r = Wait(pid);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("xrefscan verify: " + Path("big1.ide") +
                       ": the process verifying it was killed by signal 9"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("could not verify: "), std::string::npos) << r.err;
  // The other runs were not lost with it: big2 and the small ones.
  EXPECT_EQ(r.err.find("small"), std::string::npos) << r.err;
  std::size_t complete = 0;
  for (std::size_t at = r.err.find("Status: Link Verification Complete"); at != std::string::npos;
       at = r.err.find("Status: Link Verification Complete", at + 1))
    ++complete;
  EXPECT_EQ(complete, 4u) << r.err;
}

TEST_F(XrefscanJobsTest, AStopSignalEndsLikeTheSerialCommandWithWhatWasPutOutSoFar) {
  std::string text = "<FILE>\n";
  for (int i = 1; i <= 30000; ++i)
    text += "<FRAME LABEL=\"L" + std::to_string(i) + "\" NEXT=\"GONE" + std::to_string(i) +
            "\">\n</FRAME>\n";
  for (const char* name : {"s1.ide", "s2.ide", "s3.ide", "s4.ide"}) Write(name, text + "</FILE>\n");
  const std::vector<std::string> args = {"verify", "--jobs", "3", "--yes", "s1.ide", "s2.ide", "s3.ide", "s4.ide"};
  const Result whole = Run(ZUVA_BINARY_DIR "/bin/xrefscan", args);
  ASSERT_EQ(whole.status, 2) << whole.err;
  for (const int signal : {SIGINT, SIGTERM}) {
    const pid_t pid = Spawn(ZUVA_BINARY_DIR "/bin/xrefscan", args);
    ASSERT_GT(pid, 0);
    // Once some verdicts are out, the stop is asked for.
    for (int i = 0; i < 500; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::error_code error;
      if (fs::file_size(Path(".out"), error) > 1000) break;
    }
    kill(pid, signal);
    const Result r = Wait(pid);
    EXPECT_EQ(r.status, 128 + signal) << r.err;
    EXPECT_NE(r.err.find("xrefscan: interrupted"), std::string::npos) << r.err;
    // What was put out is the serial output up to a verdict, in order.
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(whole.out.compare(0, r.out.size(), r.out), 0);
  }
}

}  // namespace
