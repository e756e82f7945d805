/*
 * Tests the window functions through two procedures: one records each call and mostly passes it on
 * to DefWindowProc, the other posts itself a message during creation and quits from that message's
 * handler. A WNDPROC is a plain function pointer with no place for state, so both report through
 * namespace-level variables. The fixture clears these, along with the registered classes, windows
 * and queued messages, before every test, so tests can reuse class names and start from an empty
 * queue. The tests then check which messages arrived, in what order, and what GetMessage left in
 * msg.
 */
#include "platform/window.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace win {
namespace {

// Every message a procedure saw, in order.
struct Seen {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> seen;
void* createParam = nullptr;
// What RecordingProc answers to WM_CREATE; setting it to -1 makes CreateWindow fail.
LRESULT createResult = 0;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  seen.push_back({window, message, wParam, lParam});
  if (message == WM_CREATE) {
    // The CREATESTRUCT lives only as long as this call, so its parameter is copied out now. The
    // lParam kept in seen for WM_CREATE must not be followed later.
    createParam = reinterpret_cast<const CREATESTRUCT*>(lParam)->lpCreateParams;
    return createResult;
  }
  // A non-zero answer that DefWindowProc would not give, so a test can tell that SendMessage
  // returned this procedure's own result.
  if (message == WM_USER + 1) return static_cast<LRESULT>(wParam * 2);
  return DefWindowProc(window, message, wParam, lParam);
}

// The start-up pattern of the programs: the creation posts a private
// message, the loop delivers it, its handler ends the loop.
constexpr UINT OpenDialog = 4171;
int dialogsRun = 0;

LRESULT StartupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // Posted, not sent: the handler runs only once the loop takes the message, after
      // CreateWindow has returned.
      PostMessage(window, OpenDialog, wParam, lParam);
      return 0;
    case OpenDialog:
      ++dialogsRun;
      PostQuitMessage(3);
      return 0;
    case WM_DESTROY:
      // A different code from the 3 above, so the exit code shows which path ended the loop.
      PostQuitMessage(5);
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindows();
    seen.clear();
    createParam = nullptr;
    createResult = 0;
    dialogsRun = 0;
  }
  void TearDown() override { ResetWindows(); }

  static HWND Make(const char* cls, WNDPROC proc, void* param = nullptr) {
    WNDCLASS wc{0, proc, nullptr, "GenericMenu", cls};
    // The result is ignored: when the name is already registered this fails, and the window is
    // made from the earlier class.
    RegisterClass(&wc);
    return CreateWindow(cls, "title", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                        param);
  }
};

TEST_F(WindowTest, ClassesAreNamedIgnoringCaseAndRegisteredOnce) {
  WNDCLASS wc{0, &RecordingProc, nullptr, nullptr, "GenericWClass"};
  EXPECT_TRUE(RegisterClass(&wc));
  WNDCLASS again{0, &RecordingProc, nullptr, nullptr, "GENERICwclass"};
  EXPECT_FALSE(RegisterClass(&again));
  WNDCLASS noProc{0, nullptr, nullptr, nullptr, "Other"};
  EXPECT_FALSE(RegisterClass(&noProc));
  EXPECT_FALSE(RegisterClass(nullptr));

  EXPECT_EQ(CreateWindow("NoSuchClass", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_TRUE(seen.empty());
  // A third spelling of the name finds the class, so creation ignores case as registration does.
  EXPECT_NE(CreateWindow("genericwclass", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
            nullptr);

  ResetWindows();
  // The same structure was refused above as a duplicate, so success here can only come from the
  // reset.
  EXPECT_TRUE(RegisterClass(&again)) << "ResetWindows forgets the classes";
}

TEST_F(WindowTest, CreationSendsWmCreateBeforeReturning) {
  int param = 42;
  HWND w = Make("Rec", &RecordingProc, &param);
  ASSERT_NE(w, nullptr);
  // Checked before the window is shown, so the one message can only come from the creation.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].window, w);
  EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_CREATE));
  EXPECT_EQ(createParam, &param);
  EXPECT_TRUE(ShowWindow(w, 0));
  EXPECT_TRUE(UpdateWindow(w));

  // A procedure that refuses the creation: no window, and it is told of
  // the destruction.
  seen.clear();
  createResult = -1;
  WNDCLASS wc{0, &RecordingProc, nullptr, nullptr, "Refusing"};
  ASSERT_TRUE(RegisterClass(&wc));
  EXPECT_EQ(CreateWindow("Refusing", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_DESTROY));
}

TEST_F(WindowTest, PostedMessagesArriveInOrderUntilQuit) {
  HWND w = Make("Rec", &RecordingProc);
  seen.clear();
  EXPECT_TRUE(PostMessage(w, WM_USER, 1, 10));
  EXPECT_TRUE(PostMessage(w, WM_COMMAND, 3024, 0));
  EXPECT_TRUE(PostMessage(w, WM_USER, 2, 20));
  PostQuitMessage(7);
  EXPECT_TRUE(PostMessage(w, WM_USER, 3, 30));  // after the quit: never seen
  EXPECT_TRUE(seen.empty()) << "posting must not call the procedure";

  MSG msg;
  int loops = 0;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    ++loops;
  }
  // Three messages were posted ahead of the quit. The call that takes the quit returns 0, so it is
  // not counted.
  EXPECT_EQ(loops, 3);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].wParam, 1u);
  EXPECT_EQ(seen[0].lParam, 10);
  EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(seen[2].wParam, 2u);

  // The next call delivers what followed the quit, then the empty queue
  // ends the loop as a quit with code 0.
  EXPECT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(WindowTest, FiltersTakeTheFirstMatchingMessage) {
  HWND a = Make("Rec", &RecordingProc);
  HWND b = CreateWindow("Rec", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  PostMessage(a, WM_USER, 1, 0);
  PostMessage(b, WM_USER + 5, 2, 0);
  PostMessage(a, WM_COMMAND, 3, 0);
  MSG msg;
  // The window filter passes over message 1, which is for a, and takes message 2 from behind it.
  ASSERT_TRUE(GetMessage(&msg, b, 0, 0));
  EXPECT_EQ(msg.wParam, 2u);
  // The range holds WM_COMMAND alone, so message 1 (WM_USER, 0x0400) is passed over again.
  ASSERT_TRUE(GetMessage(&msg, nullptr, WM_COMMAND, WM_COMMAND));
  EXPECT_EQ(msg.wParam, 3u);
  // With no filter, the message skipped twice is still waiting at the head of the queue.
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 1u);
}

TEST_F(WindowTest, SendCallsAtOnceAndCloseDestroys) {
  HWND w = Make("Rec", &RecordingProc);
  seen.clear();
  EXPECT_EQ(SendMessage(w, WM_USER + 1, 21, 0), 42);
  ASSERT_EQ(seen.size(), 1u);

  PostMessage(w, WM_USER, 9, 0);  // dropped when the window goes
  seen.clear();
  // RecordingProc records WM_CLOSE and then calls DefWindowProc, which destroys the window.
  // WM_DESTROY therefore arrives nested inside the first call and is recorded second.
  EXPECT_EQ(SendMessage(w, WM_CLOSE, 0, 0), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_CLOSE));
  EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_DESTROY));

  seen.clear();
  MSG msg;
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0)) << "the destroyed window's message was dropped";
  // A live window would answer 2 here.
  EXPECT_EQ(SendMessage(w, WM_USER + 1, 1, 0), 0);
  EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
  EXPECT_FALSE(DestroyWindow(w));
  EXPECT_TRUE(seen.empty()) << "nothing reaches a destroyed window";
  EXPECT_EQ(SendMessage(nullptr, WM_USER, 0, 0), 0);
}

TEST_F(WindowTest, StartupPatternOpensTheDialogFromTheLoop) {
  HWND w = Make("GenericWClass", &StartupProc);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(dialogsRun, 0) << "the dialog waits for the loop";
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  EXPECT_EQ(dialogsRun, 1);
  EXPECT_EQ(static_cast<int>(msg.wParam), 3);

  // Destroying the window posts its own quit.
  EXPECT_TRUE(DestroyWindow(w));
  // The loop above already took the quit with code 3. An empty queue would give code 0, so the 5
  // below proves that WM_DESTROY reached StartupProc.
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 5u);
}

}  // namespace
}  // namespace win
