#include "verifier/checks/test_support.h"

#include <unistd.h>

#include <cstdio>

#include "platform/files.h"
#include "platform/process.h"
#include "verifier/checks/checks.h"
#include "verifier/checks/element_checks.h"
#include "verifier/checks/picture_links.h"
#include "verifier/checks/reference.h"
#include "verifier/checks/reset_state.h"
#include "verifier/checks/verify_frame.h"
#include "verifier/checks/walk.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/reset_state.h"
#include "verifier/scanner/reset_state.h"
#include "verifier/scanner/scanner.h"

namespace checks::testing {

std::string FrameHeader(const std::string& label) {
  return "\r\n*******  FRAME TO VERIFY:  '" + label + "'  *******\r\n";
}

std::string HotspotHeader(const std::string& label) {
  return "*******  FRAME TO VERIFY:  '" + label + "'  *******\r\n";
}

std::string TagEntry(bool found, const std::string& tag, const std::string& attribute,
                     const std::string& kind, const std::string& value) {
  return "\r\nTAG           :  '" + tag + "'\r\n" + "ATTRIBUTE:  '" + attribute + "'\r\n" +
         (found ? "MESSAGE : " + kind + " '" + value + "' FOUND\r\n"
                : "MESSAGE :  " + kind + " '" + value + "' NOT FOUND\r\n");
}

std::string InstructionEntry(bool found, const std::string& instruction,
                             const std::string& attribute, const std::string& kind,
                             const std::string& value) {
  return "\r\nTAG           :  '" + instruction + "'\r\n" + "ATTRIBUTE:  '" + attribute + "'\r\n" +
         "MESSAGE : " + kind + " '" + value + (found ? "' FOUND\r\n" : "' NOT FOUND\r\n");
}

std::string NoteEntry(bool found, const std::string& tag, const std::string& attribute,
                      const std::string& message, const std::string& note) {
  return "\r\nTAG           :  '" + tag + "'\r\n" + "ATTRIBUTE:  '" + attribute + "'\r\n" +
         "MESSAGE : " + message + (found ? " FOUND\r\n" : "  NOT FOUND\r\n") +
         "NOTE         : " + note + "  \r\n";
}

std::string HotspotEntry(bool found, const std::string& text) {
  return "\r\nTAG          :  HOTSPOT\r\nMESSAGE: frame '" + text +
         (found ? "' FOUND\r\n" : "' NOT FOUND\r\n");
}

namespace {

void Put16(std::string& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutText(std::string& bytes, std::size_t at, std::size_t size, const std::string& text) {
  for (std::size_t i = 0; i < text.size() && i < size; ++i) bytes[at + i] = text[i];
}

const char* KindWord(EntryKind kind) { return EntryKindWord(kind); }

}  // namespace

std::string PicFile::Bytes() const {
  std::string bytes(256, '\0');
  PutText(bytes, 0, 6, "PIC1.1");
  PutText(bytes, 7, 129, graphic);
  Put16(bytes, 136, count.value_or(static_cast<int>(records.size())));
  for (const PicRecord& record : records) {
    std::string r(611, '\0');
    Put16(r, 0, record.type);
    PutText(r, 111, 500, record.text);
    bytes += r;
  }
  if (neighbours) {
    std::string area(136, '\0');
    PutText(area, 0, 68, next);
    PutText(area, 68, 68, previous);
    bytes += area;
  }
  return bytes;
}

void CheckRun::SetUp() {
  cwd_ = win::CurrentDirectory();
  win::testing::WriteFile(dir_ / "win.ini", "");
  winIni_.emplace(dir_ / "win.ini");
  previousFrontEnd_ = win::SetFrontEnd(&frontEnd);
  win::SetExitHook(win::ThrowingExitHook);
  scanner::ResetState();
  frameindex::ResetState();
  ResetState();
  ASSERT_NE(frameindex::InitFrameIndex(), 0);
  SetVerdictSink([this](const Verdict& v) {
    verdicts.push_back(
        {v.document, v.offset, KindWord(v.kind), v.value, v.tag, v.attribute, v.frameLabel});
  });
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
}

void CheckRun::TearDown() {
  ResetState();
  frameindex::ResetState();
  win::SetFrontEnd(previousFrontEnd_);
  win::SetExitHook(nullptr);
  if (chdir(cwd_.c_str()) != 0) ADD_FAILURE() << "chdir back";
  winIni_.reset();
}

void CheckRun::Write(const std::string& name, const std::string& bytes) const {
  win::testing::WriteFile(dir_ / name, bytes);
}

std::string CheckRun::Verify(const std::string& name, int first, int last, bool all) {
  frameErrors.clear();
  report.ReportAllMessages = all;
  report.FileErrorCount = 0;
  report.CurrentIdeFile = name;
  if (!frameindex::LoadIdeFile(report.CurrentIdeFile.data())) {
    ADD_FAILURE() << "could not load " << name;
    return {};
  }
  if (afterLoad) afterLoad();
  if (last < 0) last = frameindex::frameIndex.FrameCount;
  const std::string reportPath = dir_ / "verify.lnk";
  long long kept = 0;
  report.ReportFile =
      overEarlierReport
          ? win::OpenToRewrite(reportPath.c_str(), nullptr, &kept)
          : win::OpenFile(reportPath.c_str(), win::OF_CREATE | win::OF_READWRITE);
  EXPECT_NE(report.ReportFile, win::HFILE_ERROR);
  StartReportOver(report.ReportFile, kept);
  ClearCheckedPictureLinks();
  ClearHotspotTextStart();
  ClearReloadFailed();
  for (int n = first; n <= last && !ReloadFailed(); ++n)
    if (VerifyFrame(n) == FrameStep::Walked) frameErrors.push_back(report.FrameErrorCount);
  win::_lclose(report.ReportFile);
  report.ReportFile = win::HFILE_ERROR;
  return win::testing::ReadFile(reportPath);
}

std::string CheckRun::VerifyAll(const std::string& name, bool all) {
  return Verify(name, 1, -1, all);
}

}  // namespace checks::testing
