// What the tests of the link checks share: a fixture that stands in for the
// verification run around the checks, the expected report lines, and a
// writer of picture link files.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog/scripted/scripted_frontend.h"
#include "platform/test_support.h"
#include "verifier/checks/report.h"

namespace checks::testing {

// Expected lines, written out once here; report_entries_test pins them
// byte for byte.
std::string FrameHeader(const std::string& label);    // the entry writers' (and the run's)
std::string HotspotHeader(const std::string& label);  // the hotspot entry's
std::string TagEntry(bool found, const std::string& tag, const std::string& attribute,
                     const std::string& kind, const std::string& value);
std::string InstructionEntry(bool found, const std::string& instruction,
                             const std::string& attribute, const std::string& kind,
                             const std::string& value);
std::string NoteEntry(bool found, const std::string& tag, const std::string& attribute,
                      const std::string& message, const std::string& note);
std::string HotspotEntry(bool found, const std::string& text);

// A picture link file, as bytes.
struct PicRecord {
  int type;
  std::string text;
};
struct PicFile {
  std::string graphic;
  std::vector<PicRecord> records;
  std::optional<int> count;  // the stored count; records.size() by default
  std::string next;
  std::string previous;
  bool neighbours = true;  // write the NEXT and PREVIOUS areas
  std::string Bytes() const;
};

// A verdict as the sink heard it.
struct HeardVerdict {
  std::string document;
  std::uint32_t offset;
  std::string kind;
  std::string value;
  std::string tag;
  std::string attribute;
  std::string frameLabel;
};

// The verification run around the checks: a directory of the test's own
// (also its WIN.INI), a scripted front end for message boxes, fresh
// checks, scanner and frame index state.
class CheckRun : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return dir_ / name; }
  void Write(const std::string& name, const std::string& bytes) const;

  // Loads the document as the run does (report.CurrentIdeFile = name) and
  // verifies frames first to last in the mode given; returns the report's
  // bytes. frameErrors holds each visited frame's FrameErrorCount. A frame
  // number past the document's last frame is skipped, as the run does;
  // a last of -1 stands for the document's last frame.
  std::string Verify(const std::string& name, int first, int last, bool all);
  std::string VerifyAll(const std::string& name, bool all);

  // Called by Verify once the document is loaded, before the first frame:
  // a test may damage the loaded index there.
  std::function<void()> afterLoad;
  // When set, Verify opens a report that is there as the run replaces one:
  // over its bytes (win::OpenToRewrite, StartReportOver).
  bool overEarlierReport = false;
  std::vector<int> frameErrors;
  std::vector<HeardVerdict> verdicts;
  win::ScriptedFrontEnd frontEnd;

 private:
  win::testing::TempDir dir_;
  std::optional<win::testing::ScopedWinIni> winIni_;
  win::FrontEnd* previousFrontEnd_ = nullptr;
  std::string cwd_;
};

}  // namespace checks::testing
