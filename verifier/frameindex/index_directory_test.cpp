// Index files kept under a directory of their own, and the record of why a
// load failed.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <strings.h>

#include "platform/sys.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/frameindex_test_support.h"
#include "verifier/frameindex/index_directory.h"
#include "verifier/frameindex/load_failure.h"

namespace frameindex::testing {
namespace {

class IndexDirectoryTest : public FrameIndexTest {
 protected:
  ~IndexDirectoryTest() override { win::sys::Reset(); }
  std::string Under() const { return Path("idx"); }
};

TEST_F(IndexDirectoryTest, TheIndexLiesUnderTheDirectoryAtTheDocumentsPathAsOnDisk) {
  Ide("c/Docs/Book.IDE", FrameText({"One", "Two"}));
  SetIndexDirectory(Under() + "/");
  // Typed through the drive and in another case: the index takes the path
  // the disk spells.
  ASSERT_EQ(Load("C:\\docs\\book.ide"), 1);
  const std::string index = Under() + Path("c/Docs/Book.FRM");
  EXPECT_EQ(IndexFileName("c:/docs/book.ide"), index);
  EXPECT_EQ(ReadFile(index).substr(0, 4), "FRM3");
  EXPECT_FALSE(Exists(Path("c/Docs/Book.FRM")));
  EXPECT_FALSE(Exists(Path("c/Docs/book.FRM")));
}

TEST_F(IndexDirectoryTest, AnIndexBesideTheDocumentIsNeitherReadNorWritten) {
  const std::string ide = Ide("docs/a.ide", FrameText({"One", "Two"}));
  // A stale index of one frame beside it: read, it would give one frame.
  const std::string beside = Path("docs/a.FRM");
  const std::string stale = "FRM3" + Le16(1) + Record73("ONE", 17, 0);
  WriteFile(beside, stale);
  SetIndexDirectory(Under());
  ASSERT_EQ(Load(ide), 1);
  EXPECT_EQ(frameIndex.FrameCount, 2);
  EXPECT_EQ(ReadFile(beside), stale);
  EXPECT_TRUE(Exists(Under() + ide.substr(0, ide.size() - 3) + "FRM"));

  // The next load reads the index under the directory instead of building.
  ResetFrameIndex();
  ASSERT_NE(InitFrameIndex(), 0);
  const std::string index = Under() + ide.substr(0, ide.size() - 3) + "FRM";
  const long long before = Modified(index);
  SetModified(index, before);  // the same stamp: any rewrite would show in the bytes only
  const std::string bytes = ReadFile(index);
  ASSERT_EQ(Load(ide), 1);
  EXPECT_EQ(ReadFile(index), bytes);
  EXPECT_EQ(ReadFile(beside), stale);
}

TEST_F(IndexDirectoryTest, ALinkPlantedBelowTheDirectoryIsNotCreatedThrough) {
  const std::string ide = Ide("docs/a.ide", FrameText({"One"}));
  WriteFile(Path("elsewhere/.keep"), "");
  // The first component of the document's path under the directory is a
  // link to another place: nothing may be written there.
  const std::string first = ide.substr(0, ide.find('/', 1));
  WriteFile(Under() + "/.keep", "");
  ASSERT_EQ(::symlink(Path("elsewhere").c_str(), (Under() + first).c_str()), 0);
  SetIndexDirectory(Under());
  EXPECT_EQ(Load(ide), 0);
  EXPECT_EQ(lastLoadFailure.step, LoadStep::CreateDirectory);
  EXPECT_EQ(lastLoadFailure.error, ENOTDIR);
  EXPECT_EQ(lastLoadFailure.name, Under() + first);
  EXPECT_EQ(win::testing::FileNames(Path("elsewhere")).size(), 1u);
}

struct FailureCase {
  const char* what;
  const char* file;   // written under the test directory unless null
  const char* text;
  const char* load;   // the name loaded, under the test directory
  LoadStep step;
  int error;
  const char* named;  // what the record names, under the test directory
};

TEST_F(IndexDirectoryTest, AFailedLoadRecordsItsStepAndTheSystemsReason) {
  const FailureCase cases[] = {
      {"missing file", nullptr, "", "docs/none.ide", LoadStep::EnterDirectory, ENOENT,
       "docs/none.ide"},
      {"missing in a directory that exists", "docs/.keep", "", "docs/none.ide", LoadStep::Open,
       ENOENT, "docs/none.ide"},
      {"empty", "docs/e.ide", "", "docs/e.ide", LoadStep::Empty, 0, "docs/e.ide"},
      {"a directory", "docs/d.ide/.keep", "", "docs/d.ide", LoadStep::Open, EISDIR,
       "docs/d.ide"},
      {"no frames", "docs/p.ide", "<FILE>plain</FILE>", "docs/p.ide", LoadStep::NoFrames, 0,
       "docs/p.ide"},
      {"index name taken by a directory", "docs/x.FRM/.keep", "", "docs/x.ide",
       LoadStep::ReplaceRefused, 0, "docs/x.FRM"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetState();
    ASSERT_NE(InitFrameIndex(), 0);
    if (c.file != nullptr) WriteFile(Path(c.file), c.text);
    if (c.step == LoadStep::ReplaceRefused) WriteFile(Path("docs/x.ide"), FrameText({"A"}));
    EXPECT_EQ(Load(Path(c.load)), 0);
    EXPECT_EQ(lastLoadFailure.step, c.step);
    EXPECT_EQ(lastLoadFailure.error, c.error);
    // The load names the document as it normalised it, in lower case.
    EXPECT_EQ(strcasecmp(lastLoadFailure.name.c_str(), Path(c.named).c_str()), 0)
        << lastLoadFailure.name;
  }
  // A load that succeeds leaves no record of an earlier failure.
  ASSERT_EQ(Load(Ide("docs/ok.ide", FrameText({"A"}))), 1);
  EXPECT_EQ(lastLoadFailure.step, LoadStep::None);
}

TEST_F(IndexDirectoryTest, ADirectoryThatCannotBeMadeRecordsTheSystemsReason) {
  const std::string ide = Ide("docs/a.ide", FrameText({"One"}));
  SetIndexDirectory(Under());
  win::sys::FailNth(win::sys::Call::Mkdir, 1, EROFS, /*sticky=*/true);
  EXPECT_EQ(Load(ide), 0);
  EXPECT_EQ(lastLoadFailure.step, LoadStep::CreateDirectory);
  EXPECT_EQ(lastLoadFailure.error, EROFS);
  EXPECT_EQ(lastLoadFailure.name, Under());
  EXPECT_FALSE(Exists(Path("docs/a.FRM")));
}

}  // namespace
}  // namespace frameindex::testing
