// What `xrefscan verify` does to the files it is given: a report that is a
// device or a FIFO, two runs on one report, a full standard output, a run
// killed part way, a domain-list entry with a directory part.
#include <signal.h>
#include <sys/sysmacros.h>
#include <time.h>

#include "tests/xrefscan_fixture.h"

namespace {

using namespace e2e;

class XrefscanFilesTest : public XrefscanFixture {
 protected:
  // A document of `frames` frames, each referring to a frame that is missing.
  std::string Broken(const std::string& name, int frames) {
    std::vector<std::string> attrs(static_cast<std::size_t>(frames), "NEXT=\"LOST\"");
    return Frames(name, attrs);
  }
};

TEST_F(XrefscanFilesTest, ADeviceOrFifoGivenAsTheReportIsNeverRemoved) {
  Frames("clean.ide", {"NEXT=\"F1\""});
  Broken("broken.ide", 1);
  // A character device like /dev/null beside the documents; making one
  // takes root, so without it only the FIFO is tried.
  const std::string null = Path("null");
  const bool haveDevice = mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (haveDevice) {
    for (const char* doc : {"clean.ide", "broken.ide"}) {
      const Result r = Verify({"--yes", "-o", null, doc});
      EXPECT_EQ(r.status, std::string(doc) == "clean.ide" ? 0 : 2) << r.err;
      struct stat st;
      ASSERT_EQ(lstat(null.c_str(), &st), 0) << "the device was deleted";
      EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
  }

  // Nobody reads the FIFO: refused at once, with and without --append,
  // never waited on and never removed.
  const std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--yes", "-o", fifo, "broken.ide"},
        std::vector<std::string>{"--append", "-o", fifo, "broken.ide"}}) {
    const Result r = Verify(args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("ERROR: Cannot open output file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(fifo + ": nothing is reading this FIFO"), std::string::npos) << r.err;
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0) << "the FIFO was deleted";
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
}

TEST_F(XrefscanFilesTest, AFifoWithAReaderTakesTheWholeReport) {
  Broken("broken.ide", 3000);  // more than a pipe holds
  const std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const pid_t pid = Spawn(ZUVA_BINARY_DIR "/bin/xrefscan", {"verify", "--yes", "-o", fifo,
                                                           "broken.ide"});
  std::string report;
  char buffer[65536];
  const time_t until = time(nullptr) + 60;
  for (bool writerSeen = false; time(nullptr) < until;) {
    const ssize_t n = read(reader, buffer, sizeof buffer);
    if (n > 0) {
      report.append(buffer, static_cast<std::size_t>(n));
      writerSeen = true;
    } else if (n == 0 && writerSeen) {
      break;  // the writer closed it
    } else {
      usleep(2000);
    }
  }
  close(reader);
  const Result r = Wait(pid);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(Count(report, "NOT FOUND"), 3000u);
  EXPECT_EQ(report.rfind("\r\nFILE TO VERIFY:", 0), 0u);
}

// Two runs at once on the same documents, appending to one report in one
// directory: both build the same index files, and every entry of both runs
// arrives whole.
TEST_F(XrefscanFilesTest, TwoRunsAppendingToOneReportKeepEveryEntry) {
  Broken("a.ide", 3000);
  Broken("b.ide", 3000);
  const std::string report = Path("shared.lnk");
  for (int round = 0; round < 6; ++round) {
    unlink(report.c_str());
    unlink(Path("a.FRM").c_str());
    unlink(Path("b.FRM").c_str());
    const std::vector<std::string> args{"verify", "--append", "-o", report, "a.ide", "b.ide"};
    const pid_t first = Spawn(ZUVA_BINARY_DIR "/bin/xrefscan", args, {}, "1");
    const pid_t second = Spawn(ZUVA_BINARY_DIR "/bin/xrefscan", args, {}, "2");
    const Result one = Wait(first, "1"), two = Wait(second, "2");
    EXPECT_EQ(one.status, 2) << one.err;
    EXPECT_EQ(two.status, 2) << two.err;
    EXPECT_EQ(Count(one.out, "NOT FOUND"), 6000u);
    const std::string text = ReadFile(report);
    EXPECT_EQ(Count(text, "MESSAGE :  FRAME 'LOST' NOT FOUND\r\n"), 12000u) << "round " << round;
    EXPECT_EQ(Count(text, "FRAME TO VERIFY"), 12000u) << "round " << round;
  }
}

TEST_F(XrefscanFilesTest, AFailedWriteToStandardOutputFailsTheRun) {
  Broken("broken.ide", 2000);
  const pid_t pid =
      Spawn(ZUVA_BINARY_DIR "/bin/xrefscan", {"verify", "broken.ide"}, {}, "", "/dev/full");
  const Result r = Wait(pid);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("xrefscan verify: write error on standard output: No space left on device"),
            std::string::npos)
      << r.err;
}

TEST_F(XrefscanFilesTest, AListEntryWithADirectoryPartGetsItsReportBesideIt) {
  Broken("lists/sub/c.ide", 1);
  Write("lists/docs.lst", "sub/c.ide\n");
  const Result r = Verify({"--yes", "lists/docs.lst"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(WithoutSummary(r.err), "Status: Link Verification Complete\n");
  EXPECT_NE(ReadFile(Path("lists/sub/c.LNK")).find("NOT FOUND"), std::string::npos);
  // The verdict line names the document where it is, found from the list.
  EXPECT_EQ(r.out.rfind(Path("lists/sub/c.ide") + ":2:1: error: NOT FOUND: FRAME 'LOST'", 0), 0u)
      << r.out;
}

// Killed at moments spread over a run that appends to a report and builds
// an index file: the report keeps its earlier content whole, and the next
// run finds every frame (no torn index file is trusted).
TEST_F(XrefscanFilesTest, AKilledRunLeavesEarlierReportContentAndNoTornIndex) {
  const int frames = 30000;
  Broken("big.ide", frames);
  const std::string report = Path("big.LNK");
  const std::string earlier = "earlier report, kept whole\r\n";
  const std::vector<std::string> args{"--append", "big.ide"};
  std::vector<std::string> command{"verify"};
  command.insert(command.end(), args.begin(), args.end());
  // How long one whole run takes here, to spread the kills over it.
  WriteFile(report, earlier);
  timespec t0{}, t1{};
  clock_gettime(CLOCK_MONOTONIC, &t0);
  Result r = Wait(Spawn(ZUVA_BINARY_DIR "/bin/xrefscan", command));
  clock_gettime(CLOCK_MONOTONIC, &t1);
  ASSERT_EQ(r.status, 2) << r.err;
  const long runMicros = (t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_nsec - t0.tv_nsec) / 1000;
  const int kills = 24;
  for (int k = 0; k < kills; ++k) {
    WriteFile(report, earlier);
    unlink(Path("big.FRM").c_str());
    const pid_t pid = Spawn(ZUVA_BINARY_DIR "/bin/xrefscan", command);
    usleep(static_cast<useconds_t>(runMicros * k / kills));
    kill(pid, SIGKILL);
    Wait(pid);
    EXPECT_EQ(ReadFile(report).rfind(earlier, 0), 0u) << "kill " << k;
    // The index file left behind, if any, serves the next run correctly.
    WriteFile(report, earlier);
    r = Verify(args);
    EXPECT_EQ(r.status, 2) << "kill " << k << ": " << r.err;
    EXPECT_EQ(Count(r.out, "NOT FOUND"), static_cast<std::size_t>(frames)) << "kill " << k;
  }
}

}  // namespace
