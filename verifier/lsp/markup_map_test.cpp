// Where frames and references stand, by the attributes the run checks.
#include "verifier/lsp/markup_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MarkupMap, FramesAndTheValuesThatNameFramesFilesAndPrograms) {
  const std::string text =
      "<!-- <FRAME LABEL=\"NOT\"> -->\n"
      "<FILE HELP='!g.ide!TERMS' STYLE=a.sty>\n"
      "<FRAME LABEL=\"ONE\" NEXT=\"#2\" IMAGE=\"p.bmp\" TITLE=\"x\">\n"
      "<BUTTON TYPE=\"FRAME\" LINK=\"TWO\"><BUTTON TYPE=\"PIC\" LINK=\"b.pic\"><BUTTON "
      "LINK=\"n\">\n"
      "<HOTSPOT>Two</HOTSPOT><HOTSPOT><ACTION>skip</HOTSPOT>\n"
      "</FRAME>\n<FRAME LABEL=\"TWO\">\n<?DISPLAY TEXT=\"ONE\" PICTURE=\"q.pic\"><?EXECUTE "
      "PROGRAM=\"run -x\">\n"
      "</FRAME></FILE>\n";
  const lsp::MarkupMap map = lsp::MapMarkup(text);
  ASSERT_EQ(map.frames.size(), 2u);
  EXPECT_EQ(map.frames[0].label, "ONE");
  EXPECT_EQ(map.frames[1].number, 2);
  EXPECT_EQ(text.substr(map.frames[1].labelStart, 3), "TWO");
  struct Expected {
    lsp::SiteKind kind;
    const char* value;
    int frame;
  };
  const std::vector<Expected> expected = {
      {lsp::SiteKind::Frame, "!g.ide!TERMS", 0}, {lsp::SiteKind::File, "a.sty", 0},
      {lsp::SiteKind::Frame, "#2", 1},           {lsp::SiteKind::File, "p.bmp", 1},
      {lsp::SiteKind::Frame, "TWO", 1},          {lsp::SiteKind::File, "b.pic", 1},
      {lsp::SiteKind::Hotspot, "Two", 1},        {lsp::SiteKind::Frame, "ONE", 2},
      {lsp::SiteKind::File, "q.pic", 2},         {lsp::SiteKind::Program, "run -x", 2},
  };
  ASSERT_EQ(map.sites.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const lsp::Site& site = map.sites[i];
    EXPECT_EQ(site.kind, expected[i].kind);
    EXPECT_EQ(site.value, expected[i].value);
    EXPECT_EQ(text.substr(site.valueStart, site.valueEnd - site.valueStart), expected[i].value);
    EXPECT_EQ(site.frame, expected[i].frame);
  }
  // Frames are found as the run finds them: a label ignoring case, or #n.
  EXPECT_EQ(lsp::FindFrameMark(map, "two"), &map.frames[1]);
  EXPECT_EQ(lsp::FindFrameMark(map, "#1"), &map.frames[0]);
  EXPECT_EQ(lsp::FindFrameMark(map, "#3"), nullptr);
  EXPECT_EQ(lsp::FindFrameMark(map, "#1x"), nullptr);
  const lsp::ReferenceSplit split = lsp::SplitValue("!g.ide!TERMS");
  EXPECT_EQ(split.file, "g.ide");
  EXPECT_EQ(split.frame, "TERMS");
  EXPECT_EQ(split.frameOffset, 7u);
}

}  // namespace
