// End-to-end tests of the built frmnote program.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/console_run.h"

namespace {

namespace fs = std::filesystem;
using console_run::ReadFile;
using console_run::WriteFile;

const fs::path kProgram = fs::path(ZUVA_BINARY_DIR) / "bin" / "frmnote";
const char kTemporary[] = "t916437z.1&2";
const char kFinding[] = "\nFinding ZUVA frame labels ...";
const char kInserting[] = "\n\nInserting frame labels into SGMLS output file ...";

// A document whose FRAME tags run over several lines.
const char kDocument[] =
    "<FILE TITLE=\"Demo\">\n"       //  1
    "<FRAME NUMBER=\"1\"\n"         //  2
    "       LABEL=\"Intro\">\n"     //  3
    "<P>Welcome.\n"                 //  4
    "</FRAME>\n"                    //  5
    "<frame\n"                      //  6
    "  title='Second \"page\"'\n"   //  7
    "  label='Next'\n"              //  8
    ">\n"                           //  9
    "<P>Text <B>bold</P>\n"         // 10
    "</frame>\n"                    // 11
    "<Frame Label=\"Last\">\n"      // 12
    "<P>oops>\n"                    // 13
    "</Frame>\n"                    // 14
    "</FILE>\n";                    // 15

const char kReport[] =
    "sgmls: SGML error at doc.ide, line 10 at \"</P>\":\n"
    "        End tag for P omitted, but B is open\n"
    "sgmls: SGML error at doc.ide, line 13 at \">\":\n"
    "        Character data is not allowed here\n"
    "sgmls: SGML error at doc.ide, line 3 at \"LABEL\":\n"
    "        There is no attribute LABEL\n"
    "sgmls: Warning: no document type declaration\n"
    "sgmls: SGML error at doc.ide, line 1 at \"<\":\n"
    "        Document element missing\n";

const char kIntro[] = "       ZUVA FRAME LABEL: \"Intro\" (frame starts on line 2)\n\n";
const char kNext[] = "       ZUVA FRAME LABEL: 'Next' (frame starts on line 6)\n\n";
const char kLast[] = "       ZUVA FRAME LABEL: \"Last\" (frame starts on line 12)\n\n";

class FrmnoteTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    WriteFile(Path("doc.ide"), kDocument);
    WriteFile(Path("doc.err"), kReport);
  }

  fs::path Path(const std::string& name) const { return dir_ / name; }

  console_run::Result Frmnote(const std::vector<std::string>& args = {"doc.ide", "doc.err"}) {
    return console_run::Run(kProgram, args, dir_.path());
  }

  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      names.insert(entry.path().filename().string());
    return names;
  }

  console_run::TempDir dir_;
};

TEST_F(FrmnoteTest, PutsTheFrameLabelBehindEverySgmlsMessage) {
  console_run::Result run = Frmnote();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, std::string(kFinding) + kInserting);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile(Path("doc.err")),
            std::string("sgmls: SGML error at doc.ide, line 10 at \"</P>\":\n"
                        "        End tag for P omitted, but B is open\n") +
                kNext +
                "sgmls: SGML error at doc.ide, line 13 at \">\":\n"
                "        Character data is not allowed here\n" +
                kLast +
                "sgmls: SGML error at doc.ide, line 3 at \"LABEL\":\n"
                "        There is no attribute LABEL\n" +
                kIntro +
                // A message without a line number repeats the label before it.
                "sgmls: Warning: no document type declaration\n" + kIntro +
                "sgmls: SGML error at doc.ide, line 1 at \"<\":\n"
                "        Document element missing\n" +
                kIntro);
  EXPECT_EQ(Files(), (std::set<std::string>{"doc.ide", "doc.err"}));
}

TEST_F(FrmnoteTest, MissingArgumentsAreEmptyNames) {
  console_run::Result none = Frmnote({});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.err, "\nERROR: could not open <> for reading\n");

  console_run::Result one = Frmnote({"doc.ide"});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.err, std::string(kFinding) + "\nERROR: could not open <> for reading\n");
  EXPECT_EQ(Files(), (std::set<std::string>{"doc.ide", "doc.err"}));
}

TEST_F(FrmnoteTest, InputsThatCannotBeReadLeaveEverythingAsItWas) {
  fs::create_directory(Path("dir.err"));
  struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"missing.ide", "doc.err"}, "\nERROR: could not open <missing.ide> for reading\n"},
      {{"dir.err", "doc.err"}, "\nERROR: could not open <dir.err> for reading\n"},
      {{"doc.ide", "missing.err"},
       std::string(kFinding) + "\nERROR: could not open <missing.err> for reading\n"},
      {{"doc.ide", "dir.err"},
       std::string(kFinding) + "\nERROR: could not open <dir.err> for reading\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    console_run::Result run = Frmnote(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadFile(Path("doc.err")), kReport);
    EXPECT_EQ(Files(), (std::set<std::string>{"doc.ide", "doc.err", "dir.err"}));
  }
}

TEST_F(FrmnoteTest, ATemporaryFileThatCannotBeWrittenLeavesTheReport) {
  const std::string cannotWrite = std::string(kFinding) +
                                  "\nERROR: could not open <t916437z.1&2> for writing\n";
  // Its name is taken by a directory: it cannot be created.
  fs::create_directory(Path(kTemporary));
  WriteFile(Path(kTemporary) / "kept", "mine");
  console_run::Result run = Frmnote();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, cannotWrite);
  EXPECT_EQ(ReadFile(Path("doc.err")), kReport);
  EXPECT_EQ(ReadFile(Path(kTemporary) / "kept"), "mine");
  fs::remove_all(Path(kTemporary));

  // It is a link (here to a full disk): a link is never written through.
  fs::create_symlink("/dev/full", Path(kTemporary));
  run = Frmnote();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, cannotWrite);
  EXPECT_EQ(ReadFile(Path("doc.err")), kReport);
  EXPECT_EQ(fs::read_symlink(Path(kTemporary)), "/dev/full");
}

TEST_F(FrmnoteTest, ASeriousFrameTagProblemLeavesTheReport) {
  WriteFile(Path("doc.ide"), "<FRAME LABEL=\"A\">\n<FRAME NUMBER=\"2\"\n\n>\n");
  console_run::Result run = Frmnote();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            std::string(kFinding) + "\nERROR: serious frame tag problem on line 4 of <doc.ide>\n");
  EXPECT_EQ(ReadFile(Path("doc.err")), kReport);
  EXPECT_EQ(Files(), (std::set<std::string>{"doc.ide", "doc.err"}));
}

TEST_F(FrmnoteTest, TheTableHoldsFramesUpTo4096) {
  std::string frames;
  for (int i = 1; i <= 4096; ++i) frames += "<FRAME LABEL=\"F" + std::to_string(i) + "\">\n";
  WriteFile(Path("doc.err"), "sgmls: SGML error at doc.ide, line 5000 at \"x\":\n");
  WriteFile(Path("doc.ide"), frames);
  console_run::Result run = Frmnote();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(Path("doc.err")),
            "sgmls: SGML error at doc.ide, line 5000 at \"x\":\n"
            "       ZUVA FRAME LABEL: \"F4096\" (frame starts on line 4096)\n\n");

  WriteFile(Path("doc.err"), kReport);
  WriteFile(Path("doc.ide"), frames + "<FRAME LABEL=\"F4097\">\n");
  run = Frmnote();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, std::string(kFinding) +
                         "\nERROR: memory allocation failure - too many frame labels in IDE file\n");
  EXPECT_EQ(ReadFile(Path("doc.err")), kReport);
}

TEST_F(FrmnoteTest, LongFileNamesAreUsedWhole) {
  const std::string sub(100, 'd');
  const std::string ide = sub + "/" + std::string(90, 'i') + ".ide";
  const std::string report = sub + "/" + std::string(90, 'r') + ".err";
  fs::create_directory(Path(sub));
  WriteFile(Path(ide), "\n<FRAME LABEL='Deep'>\n");
  WriteFile(Path(report), "SGMLS: error, line 9:\n");
  console_run::Result run = Frmnote({ide, report});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, std::string(kFinding) + kInserting);
  EXPECT_EQ(ReadFile(Path(report)),
            "SGMLS: error, line 9:\n       ZUVA FRAME LABEL: 'Deep' (frame starts on line 2)\n\n");

  run = Frmnote({ide + "x", report});
  EXPECT_EQ(run.err, "\nERROR: could not open <" + ide + "x> for reading\n");
}

TEST_F(FrmnoteTest, BinaryGarbageAndHugeLinesPassThroughUnchanged) {
  std::string garbage;
  unsigned state = 777;
  for (int i = 0; i < 50000; ++i) {
    state = state * 1103515245u + 12345u;
    char c = static_cast<char>(state >> 16);
    garbage += (c == '<' || c == 's' || c == 'S') ? '.' : c;  // no tags, no messages
  }
  const std::string huge(300000, 'h');
  WriteFile(Path("doc.ide"),
            garbage + huge + std::string("\n<FRAME LABEL=\"G\0g\">\n", 21) + garbage);
  const std::string report = garbage + huge + "\n" + garbage;
  WriteFile(Path("doc.err"), report);
  console_run::Result run = Frmnote();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, std::string(kFinding) + kInserting);
  EXPECT_EQ(ReadFile(Path("doc.err")), report);

  // Garbage without a FRAME tag leaves the report untouched.
  WriteFile(Path("doc.ide"), garbage);
  WriteFile(Path("doc.err"), "sgmls: x, line 3\n");
  run = Frmnote();
  EXPECT_EQ(run.err, kFinding);
  EXPECT_EQ(ReadFile(Path("doc.err")), "sgmls: x, line 3\n");
}

}  // namespace
