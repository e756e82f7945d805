// The kept indexes: a reference into a document loaded before is answered
// from its kept index exactly as after a load of it, and only while the
// files its name stands for are the ones it was loaded from.
#include "verifier/frameindex/kept_index.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/frameindex_test_support.h"
#include "verifier/frameindex/index_directory.h"
#include "verifier/frameindex/shared_kept_indexes.h"

namespace frameindex::testing {
namespace {

class KeptIndexes : public FrameIndexTest {
 protected:
  // The document at ide, made current and then replaced by another one, so
  // that only its kept index can answer for it.
  void LoadAndLeave(const std::string& ide) {
    WaitUntilSettled(ide);
    ASSERT_EQ(Load(ide), 1);
    ASSERT_EQ(Load(Elsewhere()), 1);
  }
  std::string Elsewhere() {
    if (elsewhere_.empty()) {
      elsewhere_ = Ide("elsewhere.ide", FrameText({"Away"}));
      WaitUntilSettled(elsewhere_);
    }
    return elsewhere_;
  }
  std::string elsewhere_;
};

// Each document answers through its index as it stands: a built one (the
// table), one stored out of order (the search, misses included), and one
// of the older format (labels compared over sixteen characters).
TEST_F(KeptIndexes, AKeptIndexAnswersAsALoadOfItsDocumentDoes) {
  const std::string long70(70, 'q');
  const std::string built = Ide("built.ide", FrameText({"Intro", "intro", nullptr, long70.c_str(),
                                                        "Mid-1.x", "Zeta", "e\xE9"}));
  const std::string ordered = FrameText({"A", "B"});
  const std::string unordered = Ide("unordered.ide", ordered);
  {
    const long a = static_cast<long>(ordered.find("<FRAME"));
    const long b = static_cast<long>(ordered.find("<FRAME", a + 1));
    WriteFile(Path("unordered.FRM"), "FRM3" + Le16(2) + Record73("B", b, 1) + Record73("A", a, 0));
    SetTimeStamp(unordered.c_str(), Path("unordered.FRM").c_str());
  }
  const std::string olderText = FrameText({"Intro", "A very long label beyond 16"});
  const std::string older = Ide("older.ide", olderText);
  {
    const long first = static_cast<long>(olderText.find("<FRAME"));
    const long second = static_cast<long>(olderText.find("<FRAME", first + 1));
    WriteFile(Path("older.FRM"), "KOL2" + Le16(2) + Record25("A VERY LONG LABE", second, 1) +
                                     Record25("INTRO", first, 0));
    SetModified(older, SomeTime());
    SetModified(Path("older.FRM"), SomeTime());
  }
  win::FlushNameCache();
  const std::vector<std::string> references = {
      "intro", "INTRO", "Intr", "Intro2", "", long70, long70.substr(0, 63), "mid-1.X", "zeta",
      "E\xE9", "e\xC9", "a", "b", "A very long label beyond 16", "a VERY long labe", "A VERY LONG LAB",
      "#1", "#2", "#3", "#7", "#8", "#0", "#-1", "#65537", "# 2", "nowhere"};
  for (const std::string& ide : {built, unordered, older}) {
    SCOPED_TRACE(ide);
    WaitUntilSettled(ide);
    ASSERT_EQ(Load(ide), 1);
    std::vector<int> loaded;
    for (const std::string& reference : references)
      loaded.push_back(FindFrame(reference.c_str(), frameIndex.FrameIndex, frameIndex.FrameCount));
    ASSERT_EQ(Load(Elsewhere()), 1);
    const int compareLength = frameIndex.LabelCompareLength;
    // Twice: the first look-up of each kind derives the slots the second uses.
    for (int round = 0; round < 2; ++round) {
      const KeptIndex* kept = KeptIndexFor(ide.c_str());
      ASSERT_NE(kept, nullptr);
      for (std::size_t i = 0; i < references.size(); ++i)
        EXPECT_EQ(FindFrameInKeptIndex(*kept, references[i].c_str()), loaded[i])
            << "round " << round << " \"" << references[i] << '"';
    }
    EXPECT_EQ(frameIndex.LabelCompareLength, compareLength);
    EXPECT_NE(std::count(loaded.begin(), loaded.end(), 1), 0);
    EXPECT_NE(std::count(loaded.begin(), loaded.end(), 0), 0);
  }
}

// Whatever was asked before, a change to either file, or to where index
// files lie, leaves the kept index and the current document unused: the
// files are stamped at every look, and an index file's name is kept only
// while it depends on the document's name alone.
TEST_F(KeptIndexes, AChangeToEitherFileOrToWhereIndexFilesLieIsSeenAtOnce) {
  struct Case {
    const char* name;
    // A directory for index files is at indexes.
    void (*change)(const std::string& ide, const std::string& index, const std::string& indexes);
    bool indexFilesElsewhere;  // while the document is loaded
  };
  const Case cases[] = {
      {"index file touched",
       [](const std::string&, const std::string& index, const std::string&) {
         SetModified(index, Modified(index) + 100);
       },
       false},
      {"index file removed",
       [](const std::string&, const std::string& index, const std::string&) {
         ASSERT_EQ(::unlink(index.c_str()), 0);
       },
       false},
      {"IDE file rewritten",
       [](const std::string& ide, const std::string&, const std::string&) {
         WriteFile(ide, FrameText({"Other"}));
       },
       false},
      {"index files put in a directory",
       [](const std::string&, const std::string&, const std::string& indexes) {
         SetIndexDirectory(indexes);
       },
       false},
      {"index files put beside their documents again",
       [](const std::string&, const std::string&, const std::string&) { SetIndexDirectory(""); },
       true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "doc" + std::to_string(n++);
    const std::string ide = Ide(name + ".ide", FrameText({"Here"}));
    if (c.indexFilesElsewhere) SetIndexDirectory(Path("indexes"));
    const std::string index = IndexFileName(ide.c_str());
    LoadAndLeave(ide);
    ASSERT_TRUE(Exists(index));
    ASSERT_NE(KeptIndexFor(ide.c_str()), nullptr);
    ASSERT_EQ(Load(ide), 1);
    ASSERT_TRUE(CurrentDocumentIs(ide.c_str()));

    c.change(ide, index, Path("indexes"));
    win::FlushNameCache();
    EXPECT_FALSE(CurrentDocumentIs(ide.c_str()));
    ASSERT_EQ(Load(Elsewhere()), 1);
    EXPECT_EQ(KeptIndexFor(ide.c_str()), nullptr);
    SetIndexDirectory("");
  }
}

// More documents than a run's few are asked about in turn, by relative
// names: each name keeps finding its own document's index.
TEST_F(KeptIndexes, ManyDocumentsAskedInTurnEachFindTheirOwn) {
  constexpr int Documents = 20;
  std::vector<std::string> ides;
  for (int i = 0; i < Documents; ++i) {
    const std::string label = "In" + std::to_string(i);
    ides.push_back(Ide("d" + std::to_string(i) + ".ide", FrameText({label.c_str()})));
  }
  for (const std::string& ide : ides) LoadAndLeave(ide);
  ASSERT_EQ(win::ChangeDirectory(dir_.path().c_str()), 0);
  for (int round = 0; round < 3; ++round)
    for (int k = 0; k < Documents; ++k) {
      const int i = round == 1 ? Documents - 1 - k : k;
      const std::string name = "d" + std::to_string(i) + ".ide";
      const KeptIndex* kept = KeptIndexFor(name.c_str());
      ASSERT_NE(kept, nullptr) << name;
      EXPECT_EQ(FindFrameInKeptIndex(*kept, ("in" + std::to_string(i)).c_str()), 1) << name;
      EXPECT_EQ(FindFrameInKeptIndex(*kept, ("in" + std::to_string((i + 1) % Documents)).c_str()),
                0)
          << name;
    }
}

}  // namespace
}  // namespace frameindex::testing

namespace frameindex::testing {
namespace {

// What a load in another process shares (a worker of a parallel command)
// answers here as a kept index of its own would: only for the very files
// it was loaded from, only from a load that showed no box, and only while
// a share is made.
TEST_F(KeptIndexes, AnIndexAnotherWorkerKeptAnswersWhileItsFilesStayAsTheyWere) {
  const std::string plain = Ide("plain.ide", FrameText({"One", "Two"}));
  const std::string twice = Ide("twice.ide", FrameText({"Same", "Same"}));
  const std::string unshared = Ide("unshared.ide", FrameText({"Alone"}));
  for (const std::string* ide : {&plain, &twice, &unshared}) {
    WaitUntilSettled(*ide);
    ASSERT_EQ(Load(*ide), 1);  // index files built here
  }
  const auto loadInAnotherProcess = [&](const std::vector<std::string>& names) {
    ResetState();  // nothing kept here
    ASSERT_NE(InitFrameIndex(), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (const std::string& name : names)
        if (Load(name) != 1) _exit(1);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  };
  loadInAnotherProcess({unshared});
  ASSERT_TRUE(StartSharedKeptIndexes());
  // Built again there, showing its duplicate label.
  ASSERT_EQ(::unlink(Path("twice.FRM").c_str()), 0);
  win::FlushNameCache();
  loadInAnotherProcess({plain, twice});
  ASSERT_EQ(win::ChangeDirectory(dir_.path().c_str()), 0);
  {
    ReadCounter reads;
    const KeptIndex* kept = KeptIndexFor("plain.ide");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(FindFrameInKeptIndex(*kept, "two"), 1);
    EXPECT_EQ(FindFrameInKeptIndex(*kept, "#2"), 1);
    EXPECT_EQ(FindFrameInKeptIndex(*kept, "three"), 0);
    EXPECT_EQ(reads.reads, 0);
  }
  EXPECT_EQ(KeptIndexFor("twice.ide"), nullptr) << "its load showed the duplicate label";
  EXPECT_EQ(KeptIndexFor("unshared.ide"), nullptr) << "loaded before any share was made";

  // The index file written again, even to the same bytes and stamp.
  const std::string index = Path("plain.FRM");
  const long long stamp = Modified(index);
  WriteFile(index, ReadFile(index));
  SetModified(index, stamp);
  win::FlushNameCache();
  ResetState();
  ASSERT_NE(InitFrameIndex(), 0);
  ASSERT_EQ(win::ChangeDirectory(dir_.path().c_str()), 0);
  EXPECT_EQ(KeptIndexFor("plain.ide"), nullptr);
  EndSharedKeptIndexes();
}

}  // namespace
}  // namespace frameindex::testing
