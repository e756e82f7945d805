// The conversion dialog on the control model: enable and check states,
// the output names, Select Input File and its boxes, View Output File and
// the way out.
#include "pixforge/graphics_cnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pixforge/dialog_fixture.h"
#include "platform/files.h"

namespace pixforge {
namespace {

using testing::Started;
using win::HWND;
namespace user = win::user;

constexpr const char* kWarning =
    "The file type extension chosen from the groupbox and the file type of the  selected file "
    "does not match.  This could  cause errors in the conversion process.   Reselect the file "
    "type and file.";

class GraphicsCnvTest : public testing::DialogFixture {};

TEST_F(GraphicsCnvTest, OpensWithOnlyMacAndPcxInputAndNoReduction) {
  RunDialog([](HWND d) {
    for (int id : {IDC_REDUCTION_LABEL, IDC_PERCENT, IDC_REDUCE_YES, IDC_REDUCE_NO,
                   IDC_REDUCTION_GROUP, IDC_INPUT_G4, IDC_INPUT_XRX})
      EXPECT_FALSE(Enabled(d, id)) << id;
    for (int id : {IDC_INPUT_MAC, IDC_INPUT_PCX, IDC_OUTPUT_BMP, IDC_OUTPUT_G4, IDC_OUTPUT_IMG,
                   IDC_OUTPUT_PCX, IDC_SELECT_INPUT, IDC_START_CONVERSION, IDC_VIEW_OUTPUT,
                   IDC_EXIT, IDC_INPUT_FILE, IDC_OUTPUT_FILE})
      EXPECT_TRUE(Enabled(d, id)) << id;
    for (const win::Control& c : d->controls) EXPECT_FALSE(c.checked) << c.id;
    EXPECT_EQ(Text(d, IDC_INPUT_FILE), "");
    EXPECT_EQ(Text(d, IDC_OUTPUT_FILE), "");
    EXPECT_EQ(win::ScriptedFrontEnd::FocusId(d), IDC_INPUT_MAC);
    // A click on a disabled input type does nothing.
    user::Click(d, IDC_INPUT_G4);
    EXPECT_FALSE(Checked(d, IDC_INPUT_G4));
    EXPECT_STREQ(dialogState.InputTypeExt, "");
  });
}

TEST_F(GraphicsCnvTest, InputTypesSetTheirExtensionAndTheOutputsOnOffer) {
  RunDialog([](HWND d) {
    user::Click(d, IDC_INPUT_MAC);
    EXPECT_TRUE(Checked(d, IDC_INPUT_MAC));
    EXPECT_STREQ(dialogState.InputTypeExt, ".MAC");
    EXPECT_FALSE(Enabled(d, IDC_VIEW_OUTPUT));

    user::Click(d, IDC_OUTPUT_PCX);
    user::Click(d, IDC_REDUCE_YES);
    user::Type(d, IDC_PERCENT, "25");
    user::Click(d, IDC_INPUT_PCX);
    EXPECT_TRUE(Checked(d, IDC_INPUT_PCX));
    EXPECT_FALSE(Checked(d, IDC_INPUT_MAC));
    EXPECT_STREQ(dialogState.InputTypeExt, ".PCX");
    EXPECT_TRUE(Enabled(d, IDC_VIEW_OUTPUT));
    EXPECT_TRUE(Enabled(d, IDC_OUTPUT_G4));
    // PCX is never converted to PCX: the output and its reduction go.
    for (int id : {IDC_OUTPUT_PCX, IDC_REDUCE_YES, IDC_REDUCE_NO}) {
      EXPECT_FALSE(Checked(d, id)) << id;
      EXPECT_FALSE(Enabled(d, id)) << id;
    }
    for (int id : {IDC_REDUCTION_GROUP, IDC_REDUCTION_LABEL, IDC_PERCENT})
      EXPECT_FALSE(Enabled(d, id)) << id;
    EXPECT_EQ(Text(d, IDC_PERCENT), "");
    EXPECT_EQ(Text(d, IDC_OUTPUT_FILE), ".PCX");  // the name stays

    user::Click(d, IDC_INPUT_MAC);
    EXPECT_TRUE(Enabled(d, IDC_OUTPUT_PCX));
    EXPECT_FALSE(Enabled(d, IDC_VIEW_OUTPUT));
  });
}

TEST_F(GraphicsCnvTest, OutputTypesProposeTheStemWithTheirExtension) {
  struct Case {
    int id;
    const char* ext;
  };
  const Case cases[] = {{IDC_OUTPUT_BMP, ".BMP"},
                        {IDC_OUTPUT_G4, ".G4"},
                        {IDC_OUTPUT_IMG, ".IMG"},
                        {IDC_OUTPUT_PCX, ".PCX"}};
  RunDialog([&](HWND d) {
    // Before any file is chosen, the name is the extension alone.
    user::Click(d, IDC_OUTPUT_IMG);
    EXPECT_EQ(Text(d, IDC_OUTPUT_FILE), ".IMG");

    user::Click(d, IDC_INPUT_MAC);
    Choose(d, "C:\\PICS\\CAT.MAC");
    // A chosen file does not touch the output name by itself.
    EXPECT_EQ(Text(d, IDC_OUTPUT_FILE), ".IMG");
    for (const Case& c : cases) {
      user::Click(d, c.id);
      EXPECT_EQ(Text(d, IDC_OUTPUT_FILE), std::string("C:\\PICS\\CAT") + c.ext);
      for (const Case& other : cases) EXPECT_EQ(Checked(d, other.id), other.id == c.id);
    }
  });
}

TEST_F(GraphicsCnvTest, TheReductionIsOfferedWithPcxOutputAndTypedAfterYes) {
  RunDialog([](HWND d) {
    user::Click(d, IDC_INPUT_MAC);
    user::Click(d, IDC_OUTPUT_PCX);
    for (int id : {IDC_REDUCTION_GROUP, IDC_REDUCE_YES, IDC_REDUCE_NO})
      EXPECT_TRUE(Enabled(d, id)) << id;
    EXPECT_TRUE(Checked(d, IDC_REDUCE_NO));
    EXPECT_FALSE(Checked(d, IDC_REDUCE_YES));
    EXPECT_FALSE(Enabled(d, IDC_PERCENT));
    EXPECT_FALSE(Enabled(d, IDC_REDUCTION_LABEL));

    user::Click(d, IDC_REDUCE_YES);
    EXPECT_TRUE(Checked(d, IDC_REDUCE_YES));
    EXPECT_FALSE(Checked(d, IDC_REDUCE_NO));
    EXPECT_TRUE(Enabled(d, IDC_PERCENT));
    EXPECT_TRUE(Enabled(d, IDC_REDUCTION_LABEL));
    EXPECT_EQ(win::ScriptedFrontEnd::FocusId(d), IDC_PERCENT);
    // The edit holds what fits its width: three characters.
    user::Type(d, IDC_PERCENT, "2500");
    EXPECT_EQ(Text(d, IDC_PERCENT), "250");
    user::Type(d, IDC_PERCENT, "25");

    // .PCX output again: back to NO, the percentage kept but out of reach.
    user::Click(d, IDC_OUTPUT_PCX);
    EXPECT_TRUE(Checked(d, IDC_REDUCE_NO));
    EXPECT_FALSE(Enabled(d, IDC_PERCENT));
    EXPECT_EQ(Text(d, IDC_PERCENT), "25");

    // YES empties the edit.
    user::Click(d, IDC_REDUCE_YES);
    EXPECT_EQ(Text(d, IDC_PERCENT), "");
    user::Type(d, IDC_PERCENT, "25");
    user::Click(d, IDC_REDUCE_NO);
    EXPECT_EQ(Text(d, IDC_PERCENT), "");
    EXPECT_FALSE(Enabled(d, IDC_PERCENT));
    EXPECT_FALSE(Enabled(d, IDC_REDUCTION_LABEL));
    EXPECT_TRUE(Enabled(d, IDC_REDUCE_YES));

    // Any other output type takes the reduction away.
    user::Click(d, IDC_REDUCE_YES);
    user::Type(d, IDC_PERCENT, "25");
    user::Click(d, IDC_OUTPUT_BMP);
    for (int id : {IDC_REDUCTION_GROUP, IDC_REDUCE_YES, IDC_REDUCE_NO, IDC_REDUCTION_LABEL,
                   IDC_PERCENT})
      EXPECT_FALSE(Enabled(d, id)) << id;
    EXPECT_FALSE(Checked(d, IDC_REDUCE_YES));
    EXPECT_FALSE(Checked(d, IDC_REDUCE_NO));
    EXPECT_EQ(Text(d, IDC_PERCENT), "");
  });
}

TEST_F(GraphicsCnvTest, TheOpenDialogGetsTheFilterListAndItsFlags) {
  RunDialog([this](HWND d) { Choose(d, "C:\\PICS\\CAT.MAC"); });
  ASSERT_EQ(scripted.fileDialogs().size(), 1u);
  const auto& fd = scripted.fileDialogs()[0];
  const std::vector<std::string> filter = {
      "BMP Files(*.BMP)", "*.bmp",    "PCX Files(*.PCX)", "*.pcx",      "BIT Files(*.BIT)",
      "*.bit",            "MAC Files(*.MAC)", "*.mac",    "G4 Files(*.G4)", "*.g4  ",
      "XRX Files(*.XRX)", "*.xrx",    "All Files(*.*)",   "*.*    ",    "C Files(*.C)",
      "*.c      "};
  EXPECT_EQ(fd.filter, filter);
  EXPECT_EQ(fd.flags, 0x1810u);
  EXPECT_EQ(fd.pattern, "");
  EXPECT_EQ(fd.title, "");
  EXPECT_EQ(fd.initialDir, win::CurrentDirectory());
  EXPECT_NE(fd.owner, nullptr);
}

// The Open dialog lists the files of the input type the user chose; the
// first pattern of the list before any was chosen.
TEST_F(GraphicsCnvTest, TheOpenDialogStartsOnThePatternOfTheInputType) {
  struct IndexFrontEnd : win::ScriptedFrontEnd {
    std::vector<std::string> patterns;
    win::BOOL ChooseFile(win::OPENFILENAME* ofn) override {
      const char* p = ofn->lpstrFilter;
      for (win::DWORD i = 1; *p != '\0'; ++i) {
        const char* pattern = p + std::strlen(p) + 1;
        if (i == ofn->nFilterIndex) patterns.push_back(pattern);
        p = pattern + std::strlen(pattern) + 1;
      }
      if (ofn->nFilterIndex == 0) patterns.push_back("(first)");
      return ScriptedFrontEnd::ChooseFile(ofn);
    }
  };
  IndexFrontEnd fe;
  win::SetFrontEnd(&fe);
  fe.AddScript([&fe](HWND d) {
    for (int input : {0, int{IDC_INPUT_MAC}, int{IDC_INPUT_PCX}}) {
      if (input != 0) user::Click(d, input);
      fe.QueueFile("C:\\PICS\\CAT.MAC");
      user::Click(d, IDC_SELECT_INPUT);
    }
  });
  win::DialogBox(nullptr, GraphicsCnvBox(), nullptr, GRAPHICSCNV);
  EXPECT_EQ(fe.patterns, (std::vector<std::string>{"(first)", "*.mac", "*.pcx"}));
}

TEST_F(GraphicsCnvTest, AChosenFileIsWarnedAboutUnlessItsExtensionIsTheInputType) {
  struct Case {
    int inputButton;  // 0: none chosen
    const char* path;
    bool warned;
    const char* stem;
  };
  const Case cases[] = {
      {IDC_INPUT_PCX, "C:\\PICS\\CAT.PCX", false, "C:\\PICS\\CAT"},
      {IDC_INPUT_PCX, "C:\\PICS\\CAT.pcx", true, "C:\\PICS\\CAT"},  // case counts
      {IDC_INPUT_MAC, "C:\\PICS\\CAT.PCX", true, "C:\\PICS\\CAT"},
      {IDC_INPUT_MAC, "C:\\PICS\\CAT.MAC", false, "C:\\PICS\\CAT"},
      {0, "C:\\PICS\\CAT.PCX", true, "C:\\PICS\\CAT"},
      {IDC_INPUT_PCX, "C:\\OLD.DIR\\CAT.PCX", true, "C:\\OLD"},
      {IDC_INPUT_MAC, "/pics/cat", true, "/pics/cat"},
  };
  for (const Case& c : cases) {
    dialogState = DialogState{};  // no input type left from the case before
    scripted.ClearRecords();
    RunDialog([&](HWND d) {
      if (c.inputButton != 0) user::Click(d, c.inputButton);
      Choose(d, c.path);
      EXPECT_EQ(Text(d, IDC_INPUT_FILE), c.path);
      user::Click(d, IDC_OUTPUT_BMP);
      EXPECT_EQ(Text(d, IDC_OUTPUT_FILE), std::string(c.stem) + ".BMP");
    });
    EXPECT_EQ(dialogState.OutputStem, c.stem) << c.path;
    if (c.warned) {
      ASSERT_EQ(scripted.boxes().size(), 1u) << c.path;
      EXPECT_EQ(scripted.boxes()[0].text, kWarning);
      EXPECT_EQ(scripted.boxes()[0].caption, "WARNING");
      EXPECT_NE(scripted.boxes()[0].owner, nullptr);
    } else {
      EXPECT_TRUE(scripted.boxes().empty()) << c.path;
    }
  }
}

TEST_F(GraphicsCnvTest, ACancelledChoiceClearsTheFilesAndTypesButNotThePcxReduction) {
  RunDialog([this](HWND d) {
    user::Click(d, IDC_INPUT_MAC);
    Choose(d, "C:\\PICS\\CAT.MAC");
    user::Click(d, IDC_OUTPUT_PCX);
    user::Click(d, IDC_REDUCE_YES);
    user::Type(d, IDC_PERCENT, "25");
    scripted.QueueFile(std::nullopt);
    user::Click(d, IDC_SELECT_INPUT);

    ASSERT_EQ(scripted.boxes().size(), 1u);
    EXPECT_EQ(scripted.boxes()[0].text, "No file was selected");
    EXPECT_EQ(scripted.boxes()[0].caption, "");
    EXPECT_EQ(scripted.boxes()[0].owner, d);
    EXPECT_FALSE(Checked(d, IDC_INPUT_MAC));
    EXPECT_EQ(Text(d, IDC_INPUT_FILE), "");
    EXPECT_EQ(Text(d, IDC_OUTPUT_FILE), "");
    EXPECT_TRUE(Checked(d, IDC_OUTPUT_PCX));
    EXPECT_TRUE(Checked(d, IDC_REDUCE_YES));
    EXPECT_TRUE(Enabled(d, IDC_PERCENT));
    EXPECT_EQ(Text(d, IDC_PERCENT), "25");
    // The remembered types survive: the next output name uses the stem.
    user::Click(d, IDC_OUTPUT_G4);
    EXPECT_FALSE(Checked(d, IDC_OUTPUT_PCX));
    EXPECT_EQ(Text(d, IDC_OUTPUT_FILE), "C:\\PICS\\CAT.G4");
    scripted.QueueFile(std::nullopt);
    user::Click(d, IDC_SELECT_INPUT);
    EXPECT_FALSE(Checked(d, IDC_OUTPUT_G4));
  });
  EXPECT_STREQ(dialogState.InputTypeExt, ".MAC");
}

TEST_F(GraphicsCnvTest, AChosenNameIsKeptWhole) {
  const std::string path = "/pictures/" + std::string(200, 'n') + ".MAC";
  RunDialog([&](HWND d) {
    user::Click(d, IDC_INPUT_MAC);
    Choose(d, path);
    EXPECT_EQ(Text(d, IDC_INPUT_FILE), path);
    user::Click(d, IDC_OUTPUT_BMP);
    EXPECT_EQ(Text(d, IDC_OUTPUT_FILE), path.substr(0, path.size() - 4) + ".BMP");
  });
  EXPECT_TRUE(scripted.boxes().empty());
}

TEST_F(GraphicsCnvTest, ViewOutputFileStartsTheViewerOnTheOutputEdit) {
  RunDialog([](HWND d) {
    user::Type(d, IDC_OUTPUT_FILE, "C:\\PICS\\CAT.BMP");
    user::Click(d, IDC_VIEW_OUTPUT);
    user::Type(d, IDC_OUTPUT_FILE, "C:\\MY PICS\\CAT ONE.BMP");
    user::Click(d, IDC_VIEW_OUTPUT);
    user::Type(d, IDC_OUTPUT_FILE, "Q:\\CAT.BMP");  // no such drive: no file to show
    user::Click(d, IDC_VIEW_OUTPUT);
    user::Type(d, IDC_OUTPUT_FILE, "C:\\PICS\\CAT.BMP");
    user::Click(d, IDC_INPUT_MAC);
    user::Click(d, IDC_VIEW_OUTPUT);  // disabled now: nothing starts
  });
  const std::string peekr = "C:\\APPS\\programs\\peekr.exe";
  const std::vector<Started> expected = {
      {{peekr, dir_ / "PICS/CAT.BMP"}, win::SW_SHOWNORMAL},
      {{peekr, dir_ / "MY PICS/CAT ONE.BMP"}, win::SW_SHOWNORMAL}};
  EXPECT_EQ(started, expected);
  EXPECT_TRUE(scripted.boxes().empty());
}

TEST_F(GraphicsCnvTest, AViewerThatCannotStartIsSaidInABox) {
  viewerMissing = true;
  RunDialog([](HWND d) {
    user::Type(d, IDC_OUTPUT_FILE, "C:\\PICS\\CAT.BMP");
    user::Click(d, IDC_VIEW_OUTPUT);
  });
  ASSERT_EQ(scripted.boxes().size(), 1u);
  EXPECT_EQ(scripted.boxes()[0].caption, "View Output File");
  EXPECT_EQ(scripted.boxes()[0].text, "The viewer C:\\APPS\\programs\\peekr.exe could not be started.");
}

TEST_F(GraphicsCnvTest, OnlyExitEndsTheDialog) {
  const int result = RunDialog([](HWND d) {
    user::Cancel(d);
    GRAPHICSCNV(d, win::WM_COMMAND, win::IDOK, 0);
    GRAPHICSCNV(d, win::WM_COMMAND, 9999, 0);
    EXPECT_FALSE(d->ended);
    user::Click(d, IDC_EXIT);
    EXPECT_TRUE(d->ended);
  });
  EXPECT_EQ(result, 1);
}

TEST_F(GraphicsCnvTest, TheChosenTypesAndStemOutliveTheDialog) {
  RunDialog([this](HWND d) {
    user::Click(d, IDC_INPUT_MAC);
    Choose(d, "C:\\PICS\\CAT.MAC");
    user::Click(d, IDC_EXIT);
  });
  scripted.ClearRecords();
  RunDialog([this](HWND d) {
    // The controls start afresh ...
    EXPECT_FALSE(Checked(d, IDC_INPUT_MAC));
    EXPECT_EQ(Text(d, IDC_INPUT_FILE), "");
    // ... but the stem and the input type are remembered.
    user::Click(d, IDC_OUTPUT_BMP);
    EXPECT_EQ(Text(d, IDC_OUTPUT_FILE), "C:\\PICS\\CAT.BMP");
    Choose(d, "C:\\PICS\\DOG.MAC");
    user::Click(d, IDC_EXIT);
  });
  EXPECT_TRUE(scripted.boxes().empty());  // .MAC still chosen: no warning
}

}  // namespace
}  // namespace pixforge
