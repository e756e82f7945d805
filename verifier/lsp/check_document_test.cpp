// A document checked for the editor: the verdicts of a run, the editor's
// unsaved text in place of the file for every load, and nothing written:
// an index file is read when current and never made or replaced.
#include "verifier/lsp/check_document.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/names.h"
#include "platform/sys.h"
#include "platform/test_support.h"
#include "verifier/app/reset_state.h"
#include "verifier/checks/reset_state.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/reset_state.h"
#include "verifier/scanner/reset_state.h"

namespace {

using win::testing::TempDir;
using win::testing::WriteFile;

// The paths opened since the test began.
std::vector<std::string>* opened = nullptr;
int RecordingOpen(const char* path, int flags, mode_t mode) {
  if (opened != nullptr) opened->push_back(path);
  return ::open(path, flags, mode);
}

class CheckDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    win::sys::ops().open = RecordingOpen;
    opened = &opens_;
  }
  void TearDown() override {
    opened = nullptr;
    Reset();
  }
  static void Reset() {
    win::sys::Reset();
    app::ResetState();
    scanner::ResetState();
    checks::ResetState();
    frameindex::ResetState();
    win::FlushNameCache();
  }

  // The buffers held for the check, by native name.
  lsp::OverlayFunction Overlay() {
    return [this](const std::string& name) {
      frameindex::OverlayText held;
      const auto it = buffers_.find(name);
      if (it != buffers_.end()) {
        held.text = &it->second;
        held.version = ++version_;
      }
      return held;
    };
  }

  std::vector<std::string> Messages(const lsp::CheckResult& result) {
    std::vector<std::string> messages;
    for (const lsp::CheckFinding& f : result.findings) messages.push_back(f.message);
    return messages;
  }

  bool Opened(const std::string& path) const {
    return std::find(opens_.begin(), opens_.end(), path) != opens_.end();
  }

  TempDir dir_;
  std::map<std::string, std::string> buffers_;
  std::uint64_t version_ = 0;
  std::vector<std::string> opens_;
};

constexpr const char* kDoc =
    "<FILE>\n<FRAME LABEL=\"ONE\" NEXT=\"TWO\">\n</FRAME>\n"
    "<FRAME LABEL=\"TWO\" NEXT=\"!other.ide!THERE\">\n<?PLAY "
    "SOUND=\"gone.wav\">\n</FRAME>\n</FILE>\n";
constexpr const char* kOther = "<FILE>\n<FRAME LABEL=\"THERE\">\n</FRAME>\n</FILE>\n";

TEST_F(CheckDocumentTest, TheVerdictsOfARunWithTheirPlacesAndNoFileWritten) {
  WriteFile(dir_ / "doc.ide", kDoc);
  WriteFile(dir_ / "other.ide", kOther);
  const auto before = win::testing::FileNames(dir_.path());
  const lsp::CheckResult result = lsp::CheckDocument(dir_ / "doc.ide", Overlay());
  EXPECT_TRUE(result.loaded);
  EXPECT_TRUE(result.completed);
  ASSERT_EQ(Messages(result),
            std::vector<std::string>{"NOT FOUND: FILE 'gone.wav' (PLAY SOUND, frame 'TWO')"});
  EXPECT_EQ(result.findings[0].offset, std::string(kDoc).find("<?PLAY"));
  EXPECT_EQ(result.others, std::vector<std::string>{dir_ / "other.ide"});
  // No index file was made for either document, and no report.
  EXPECT_EQ(win::testing::FileNames(dir_.path()), before);
  EXPECT_EQ(win::sys::CallCount(win::sys::Call::Write), 0);
  EXPECT_EQ(win::sys::CallCount(win::sys::Call::Rename), 0);
}

TEST_F(CheckDocumentTest, UnsavedTextIsReadForEveryLoadAndNeverMeetsAnIndexFile) {
  WriteFile(dir_ / "doc.ide", kDoc);
  WriteFile(dir_ / "other.ide", kOther);
  // Index files beside both, current, written as a verification writes them.
  for (const char* name : {"doc.ide", "other.ide"}) {
    std::string load = dir_ / name;
    ASSERT_EQ(frameindex::LoadIdeFile(load.data()), 1);
  }
  Reset();
  win::sys::ops().open = RecordingOpen;
  opens_.clear();
  // Unsaved: THERE is renamed in the other document, and the document
  // itself gains a reference behind its cross-document one, which only the
  // reload from the buffer can see.
  buffers_[dir_ / "other.ide"] = "<FILE>\n<FRAME LABEL=\"MOVED\">\n</FRAME>\n</FILE>\n";
  std::string edited = kDoc;
  edited.replace(edited.find("gone.wav"), 8, "lost.wav");
  buffers_[dir_ / "doc.ide"] = edited;
  const lsp::CheckResult result = lsp::CheckDocument(dir_ / "doc.ide", Overlay());
  EXPECT_EQ(Messages(result), (std::vector<std::string>{
                                  "NOT FOUND: FRAME '!other.ide!THERE' (FRAME NEXT, frame 'TWO')",
                                  "NOT FOUND: FILE 'lost.wav' (PLAY SOUND, frame 'TWO')"}));
  EXPECT_FALSE(Opened(dir_ / "doc.FRM"));
  EXPECT_FALSE(Opened(dir_ / "other.FRM"));
  EXPECT_FALSE(Opened(dir_ / "doc.ide"));
  EXPECT_EQ(win::sys::CallCount(win::sys::Call::Write), 0);
}

TEST_F(CheckDocumentTest, ASavedDocumentReadsItsCurrentIndexFileAndAStaleOneIsNotReplaced) {
  WriteFile(dir_ / "doc.ide", kDoc);
  WriteFile(dir_ / "other.ide", kOther);
  std::string load = dir_ / "doc.ide";
  ASSERT_EQ(frameindex::LoadIdeFile(load.data()), 1);
  const std::string index = win::testing::ReadFile(dir_ / "doc.FRM");
  Reset();
  win::sys::ops().open = RecordingOpen;
  opens_.clear();
  lsp::CheckResult result = lsp::CheckDocument(dir_ / "doc.ide", Overlay());
  EXPECT_TRUE(result.completed);
  EXPECT_TRUE(Opened(dir_ / "doc.FRM"));

  // The document changes on disk: its index file is stale, and the check
  // builds the index in memory and leaves the file as it was.
  WriteFile(dir_ / "doc.ide",
            std::string(kDoc) + "<FRAME LABEL=\"THREE\" NEXT=\"NONE\">\n</FRAME>\n");
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / "doc.ide").c_str(), times, 0), 0);
  Reset();
  result = lsp::CheckDocument(dir_ / "doc.ide", Overlay());
  EXPECT_EQ(Messages(result).back(), "NOT FOUND: FRAME 'NONE' (FRAME NEXT, frame 'THREE')");
  EXPECT_EQ(win::testing::ReadFile(dir_ / "doc.FRM"), index);
}

TEST_F(CheckDocumentTest, TheUnrecoverableEndIsAFindingAndTheNextCheckStartsAfresh) {
  const std::string text = "<FILE>\n<FRAME LABEL=\"A\">\n  <B HREF>\n</FRAME>\n</FILE>\n";
  WriteFile(dir_ / "bad.ide", text);
  WriteFile(dir_ / "doc.ide", kDoc);
  WriteFile(dir_ / "other.ide", kOther);
  const lsp::CheckResult bad = lsp::CheckDocument(dir_ / "bad.ide", Overlay());
  EXPECT_TRUE(bad.ended);
  ASSERT_FALSE(bad.findings.empty());
  EXPECT_TRUE(bad.findings.back().fatal);
  EXPECT_EQ(bad.findings.back().message, "Unrecoverable Error!");
  EXPECT_EQ(bad.findings.back().offset, text.find("<B HREF"));
  const lsp::CheckResult good = lsp::CheckDocument(dir_ / "doc.ide", Overlay());
  EXPECT_TRUE(good.completed);
  EXPECT_EQ(good.findings.size(), 1u);
}

}  // namespace
