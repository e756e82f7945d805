/*
 * Drives ExitProgram with a hook that throws, with none, and with one that returns; the last two
 * end the process, so they run as death tests.
 */
#include "platform/process.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace win {
namespace {

// Says that it ran, and with which status, where the death test reads it.
void ReturningHook(int status) { std::fprintf(stderr, "hook ran with %d\n", status); }

class ProcessTest : public ::testing::Test {
 protected:
  // The hook is shared by the whole process and would otherwise outlive its test.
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
  // Throwing does not clear the hook, so the swap still returns it.
  EXPECT_EQ(SetExitHook(nullptr), &ThrowingExitHook);
}

TEST_F(ProcessTest, WithoutAHookTheProgramEndsWithItsStatusAndFlushedOutput) {
  // Full buffering holds the 19 characters back until the exit path flushes them.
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
        ExitProgram(9);
      },
      ::testing::ExitedWithCode(9), "hook ran with 9");
}

}  // namespace
}  // namespace win
