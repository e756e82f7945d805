#include "charmill/compile_table.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace charmill {
namespace {

namespace fs = std::filesystem;

class CompileTableTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "charmill-table-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Compiles `list` into a file and returns that file's bytes.
  std::string Compile(std::string list, CompileStatus expected = CompileStatus::Done) {
    std::FILE* in = fmemopen(list.data(), list.size(), "r");
    std::string name = (dir_ / "charactr.dat").string();
    std::FILE* out = std::fopen(name.c_str(), "wb");
    std::int32_t count = -1;
    EXPECT_EQ(CompileTable(in, out, &count), expected);
    std::fclose(in);
    std::fclose(out);
    std::ifstream file(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (expected == CompileStatus::Done) {
      EXPECT_EQ(bytes.str().size(), 10u * (count + 1));
    }
    return bytes.str();
  }

  fs::path dir_;
};

std::string Record(const std::string& name, int value) {
  std::string record = name;
  record.resize(8, '\0');
  record += static_cast<char>(value & 0xFF);
  record += static_cast<char>((value >> 8) & 0xFF);
  return record;
}

std::string Header(int count) { return Record("ENTDATA", count); }

TEST_F(CompileTableTest, WritesTheHeaderWithTheCountThenTheRecords) {
  EXPECT_EQ(Compile("amp     038\napos    039\n"),
            Header(2) + Record("amp", 38) + Record("apos", 39));
  EXPECT_EQ(Compile(""), Header(0));
  // The last line needs no line end.
  EXPECT_EQ(Compile("amp     038\nquot    034"),
            Header(2) + Record("amp", 38) + Record("quot", 34));
}

TEST_F(CompileTableTest, CarriageReturnLineFeedIsOneLineEnd) {
  const std::string lf = "amp     038\napos    039\nampersan038\nlt      060\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string table = Compile(lf);
  EXPECT_EQ(table, Header(4) + Record("amp", 38) + Record("apos", 39) + Record("ampersan", 38) +
                       Record("lt", 60));
  EXPECT_EQ(Compile(crlf), table);
}

// A blank or short line throws away the first character of the next line,
// and every line behind it is read one character late.
TEST_F(CompileTableTest, ABlankLineShiftsTheLinesBehindIt) {
  EXPECT_EQ(Compile("amp     038\n\napos    039\nast     042\n"),
            Header(4) + Record("amp", 38) + Record("", 0) + Record("pos", 39) + Record("st", 42));
  EXPECT_EQ(Compile("lt 060\r\ngt      062\r\n"),
            Header(2) + Record("lt", 0) + Record("t", 62));
}

TEST_F(CompileTableTest, CountStopsAtWhatTheHeaderCanHold) {
  std::string list;
  for (int i = 0; i < kMaxEntities; ++i) list += "e       001\n";
  std::string table = Compile(list);
  EXPECT_EQ(table.substr(0, 10), Header(kMaxEntities));
  Compile(list + "f       002\n", CompileStatus::TooManyEntities);
}

TEST_F(CompileTableTest, ATableThatTakesNothingIsAWriteFailure) {
  std::string list = "amp     038\n";
  std::FILE* in = fmemopen(list.data(), list.size(), "r");
  std::FILE* out = std::fopen("/dev/full", "wb");
  ASSERT_NE(out, nullptr);
  std::int32_t count;
  EXPECT_EQ(CompileTable(in, out, &count), CompileStatus::WriteFailed);
  std::fclose(in);
  std::fclose(out);
}

}  // namespace
}  // namespace charmill
