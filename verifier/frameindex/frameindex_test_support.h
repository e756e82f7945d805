// What the frame index tests share: a private directory with its own
// WIN.INI (drive C mapped into it), a scripted front end that records the
// boxes, the exit hook that throws, a clean frame index and scanner, and
// small builders of IDE texts and index files.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog/scripted/scripted_frontend.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/sys.h"
#include "platform/test_support.h"
#include "verifier/frameindex/document_cache.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/reset_state.h"
#include "verifier/scanner/reset_state.h"
#include "verifier/scanner/scanner.h"

namespace frameindex::testing {

using win::testing::Exists;
using win::testing::ReadFile;
using win::testing::WriteFile;

// A FRAME tag a line, with a LABEL unless the label is null.
inline std::string FrameText(const std::vector<const char*>& labels) {
  std::string text = "<FILE TITLE=\"t\">\n";
  for (const char* label : labels) {
    text += label != nullptr ? std::string("<FRAME LABEL=\"") + label + "\">" : "<FRAME>";
    text += "text</FRAME>\n";
  }
  text += "</FILE>\n";
  return text;
}

// n frames labelled F0 .. F<n-1>.
inline std::string NumberedFrames(int n) {
  std::string text = "<FILE>\n";
  text.reserve(static_cast<std::size_t>(n) * 32 + 16);
  for (int i = 0; i < n; ++i) text += "<FRAME LABEL=F" + std::to_string(i) + "></FRAME>\n";
  return text + "</FILE>\n";
}

inline std::string Bytes(const void* p, std::size_t n) {
  return std::string(static_cast<const char*>(p), n);
}

inline std::string Le16(int v) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
  return std::string(b, 2);
}

inline std::string Le32(long v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}

// One FRM3 record as it lies in the file.
inline std::string Record73(const std::string& label, long offset, int number, int reserved = 0) {
  std::string r = label;
  r.resize(65, '\0');
  return r + Le32(offset) + Le16(number) + Le16(reserved);
}

// One record of the older format: 17-byte label, offset, number, reserved.
inline std::string Record25(const std::string& label, long offset, int number, int reserved = 0) {
  std::string r = label;
  r.resize(17, '\0');
  return r + Le32(offset) + Le16(number) + Le16(reserved);
}

// The modification time of a file, in seconds; -1 when there is none.
inline long long Modified(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime) : -1;
}

// The DOS date and time words of a file's modification time, as one number.
inline long DosStamp(const std::string& path) {
  win::WORD date = 0, time = 0;
  win::ToDosDateTime(Modified(path), &date, &time);
  return (static_cast<long>(date) << 16) | time;
}

inline void SetModified(const std::string& path, long long seconds) {
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = 0;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

inline void SetMode(const std::string& path, mode_t mode) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// A local time well inside the DOS range, on an even second.
inline long long SomeTime() {
  return win::FromDosDateTime(static_cast<win::WORD>((21 << 9) | (2 << 5) | 3),
                              static_cast<win::WORD>((10 << 11) | (20 << 5) | 15));
}

// Waits until the file's last change lies in an earlier clock tick, so that
// a load of it may be kept (a few milliseconds; bounded at ten seconds).
inline void WaitUntilSettled(const std::string& path) {
  for (int i = 0; i < 10000 && !StampOf(path.c_str()).settled; ++i) ::usleep(1000);
  ASSERT_TRUE(StampOf(path.c_str()).settled) << path;
}

// Counts the reads that reach the system while installed.
struct ReadCounter {
  static inline int reads = 0;
  static ssize_t Read(int fd, void* buf, size_t count) {
    ++reads;
    return ::read(fd, buf, count);
  }
  ReadCounter() {
    reads = 0;
    win::sys::ops().read = &Read;
  }
  ~ReadCounter() { win::sys::ops().read = &::read; }
};

class FrameIndexTest : public ::testing::Test {
 protected:
  FrameIndexTest() : ini_(dir_ / "win.ini") {
    WriteFile(dir_ / "win.ini", "[Drives]\nC=" + (dir_ / "c") + "\n");
    WriteFile(dir_ / "c/.keep", "");
    win::ReloadDriveMap();
    previousFrontEnd_ = win::SetFrontEnd(&frontEnd_);
    previousHook_ = win::SetExitHook(&win::ThrowingExitHook);
    ResetState();
    scanner::ResetState();
    EXPECT_NE(InitFrameIndex(), 0);
  }
  ~FrameIndexTest() override {
    ResetState();
    win::SetFrontEnd(previousFrontEnd_);
    win::SetExitHook(previousHook_);
  }

  std::string Path(const std::string& name) const { return dir_ / name; }

  // Writes an IDE file under the test's directory and returns its path.
  std::string Ide(const std::string& name, const std::string& text) {
    WriteFile(Path(name), text);
    return Path(name);
  }

  // LoadIdeFile on a writable copy of the name; the copy is what the call
  // left in the caller's buffer.
  int Load(const std::string& name, std::string* normalised = nullptr) {
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int result = LoadIdeFile(buffer.data());
    if (normalised != nullptr) *normalised = buffer.data();
    return result;
  }

  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const auto& box : frontEnd_.boxes()) out.push_back(box.caption);
    return out;
  }

  win::testing::TempDir dir_;
  win::testing::ScopedWinIni ini_;
  win::ScriptedFrontEnd frontEnd_;
  win::FrontEnd* previousFrontEnd_ = nullptr;
  win::ExitHook previousHook_ = nullptr;
};

}  // namespace frameindex::testing
