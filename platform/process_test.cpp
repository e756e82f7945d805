#include "platform/process.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace win {
namespace {

int hookCalls = 0;
void ReturningHook(int) { ++hookCalls; }

class ProcessTest : public ::testing::Test {
 protected:
  void TearDown() override { SetExitHook(nullptr); }
};

TEST_F(ProcessTest, TheHookReplacesTheExit) {
  EXPECT_EQ(SetExitHook(&ThrowingExitHook), nullptr);
  try {
    ExitProgram(4);
    FAIL() << "ExitProgram returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 4);
  }
  EXPECT_EQ(SetExitHook(nullptr), &ThrowingExitHook);
}

TEST_F(ProcessTest, WithoutAHookTheProgramEndsWithItsStatusAndFlushedOutput) {
  EXPECT_EXIT(
      {
        static char buffer[256];
        std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
        std::fputs("buffered last words", stderr);
        ExitProgram(7);
      },
      ::testing::ExitedWithCode(7), "buffered last words");
}

TEST_F(ProcessTest, AHookThatReturnsStillEndsTheProgram) {
  EXPECT_EXIT(
      {
        SetExitHook(&ReturningHook);
        ExitProgram(hookCalls == 0 ? 9 : 8);
      },
      ::testing::ExitedWithCode(9), "");
}

}  // namespace
}  // namespace win
