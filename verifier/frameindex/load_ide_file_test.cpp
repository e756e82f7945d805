// Loading IDE files: names, drives and directories, what a failure leaves,
// and the documents kept for a later load.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sys.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/frameindex_test_support.h"
#include "verifier/frameindex/text_block.h"
#include "verifier/frameindex/kept_index.h"
#include "verifier/frameindex/load_failure.h"
#include "verifier/scanner/scanner.h"

namespace frameindex::testing {
namespace {

class LoadIde : public FrameIndexTest {
 protected:
  void EnterTestDirectory() { ASSERT_EQ(::chdir(dir_.path().c_str()), 0); }
  std::string Cwd() const { return win::CurrentDirectory(); }
  std::string Text() const {
    return document.DocumentText == nullptr ? std::string("<none>")
                                            : std::string(document.DocumentText);
  }
};

// Counts the opens of each name that reach the system while installed.
struct OpenCounter {
  static inline std::vector<std::string> opened;
  static int Open(const char* path, int flags, mode_t mode) {
    opened.emplace_back(path);
    return real(path, flags, mode);
  }
  static inline int (*real)(const char*, int, mode_t) = nullptr;
  OpenCounter() {
    opened.clear();
    real = win::sys::ops().open;
    win::sys::ops().open = &Open;
  }
  ~OpenCounter() { win::sys::ops().open = real; }
  static long Of(const std::string& path) {
    long n = 0;
    for (const std::string& p : opened) n += p == path ? 1 : 0;
    return n;
  }
};

TEST_F(LoadIde, LoadsTheWholeTextAndItsIndexAndStartsTheScanAtTheTop) {
  const std::string text = FrameText({"One", "Two"});
  ASSERT_EQ(Load(Ide("doc.ide", text)), 1);
  EXPECT_EQ(document.DocumentLength, text.size());
  EXPECT_EQ(Text(), text);
  EXPECT_EQ(document.DocumentText[document.DocumentLength], '\0');
  EXPECT_EQ(scanner::scan.ScanPosition, document.DocumentText);
  EXPECT_EQ(frameIndex.FrameCount, 2);
  EXPECT_TRUE(Exists(Path("doc.FRM")));
  EXPECT_EQ(Cwd(), dir_.path());
}

TEST_F(LoadIde, AnEmptyFileCannotBeLoaded) {
  EXPECT_EQ(Load(Ide("empty.ide", "")), 0);
  EXPECT_FALSE(Exists(Path("empty.FRM")));
}

TEST_F(LoadIde, ADocumentWithoutFramesLoadsAtTheSecondAttempt) {
  const std::string ide = Ide("plain.ide", "<FILE>no frames here</FILE>\n");
  EXPECT_EQ(Load(ide), 0);
  EXPECT_EQ(ReadFile(Path("plain.FRM")), "FRM3" + Le16(0));
  ASSERT_EQ(Load(ide), 1);
  EXPECT_EQ(frameIndex.FrameCount, 0);
  EXPECT_TRUE(frontEnd_.boxes().empty());
}

TEST_F(LoadIde, ANulInTheFileEndsTheTextForTheScanner) {
  std::string text = "<FRAME LABEL=a>x</FRAME>";
  text += '\0';
  text += "<FRAME LABEL=b>y</FRAME>";
  ASSERT_EQ(Load(Ide("nul.ide", text)), 1);
  EXPECT_EQ(document.DocumentLength, text.size());
  EXPECT_EQ(frameIndex.FrameCount, 1);
  EXPECT_EQ(std::memcmp(document.DocumentText, text.data(), text.size()), 0);
}

TEST_F(LoadIde, ADosNameIsNormalisedInTheCallersBufferAndItsDirectoryMadeCurrent) {
  WriteFile(Path("c/DOCS/A.IDE"), FrameText({"x"}));
  std::string normalised;
  ASSERT_EQ(Load("C:\\DOCS\\A.IDE", &normalised), 1);
  EXPECT_EQ(normalised, "c:/docs/a.ide");
  EXPECT_EQ(Cwd(), Path("c/DOCS"));
  EXPECT_EQ(win::GetCurrentDrive(), 'C');
  EXPECT_TRUE(Exists(Path("c/DOCS/a.FRM")));

  WriteFile(Path("c/ROOT.IDE"), FrameText({"y"}));
  ASSERT_EQ(Load("c:/root.ide", &normalised), 1);
  EXPECT_EQ(Cwd(), Path("c"));
}

// A relative name resolves from the directory that was current when the
// load began, although the load makes the document's directory current
// before it opens the file.
TEST_F(LoadIde, ARelativeNameWithADirectoryIsLoadedAsItResolvesFromWhereTheLoadBegan) {
  WriteFile(Path("sub/b.ide"), FrameText({"Right"}));
  WriteFile(Path("sub/sub/b.ide"), FrameText({"Wrong"}));
  EnterTestDirectory();
  std::string normalised;
  ASSERT_EQ(Load("SUB/B.IDE", &normalised), 1);
  EXPECT_EQ(normalised, "sub/b.ide");
  EXPECT_EQ(FindFrame("right", frameIndex.FrameIndex, frameIndex.FrameCount), 1);
  EXPECT_EQ(Cwd(), Path("sub"));
  EXPECT_TRUE(Exists(Path("sub/b.FRM")));
  EXPECT_FALSE(Exists(Path("sub/sub/b.FRM")));
  EXPECT_EQ(DosStamp(Path("sub/b.FRM")), DosStamp(Path("sub/b.ide")));
}

TEST_F(LoadIde, NamesLongerThanSixtySevenCharactersAreUsedWhole) {
  const std::string deep = std::string(90, 'd') + "/" + std::string(70, 'e');
  const std::string ide = Path(deep + "/doc.ide");
  WriteFile(ide, FrameText({"Deep"}));
  ASSERT_GT(ide.size(), 67u);
  ASSERT_EQ(Load(ide), 1);
  EXPECT_TRUE(Exists(Path(deep + "/doc.FRM")));
  EXPECT_EQ(Cwd(), Path(deep));
  EXPECT_EQ(IndexFileName(ide.c_str()), Path(deep + "/doc.FRM"));
}

TEST_F(LoadIde, FailuresBeforeTheFileIsOpenLeaveThePreviousDocument) {
  ASSERT_EQ(Load(Ide("first.ide", FrameText({"Kept"}))), 1);
  WriteFile(Path("other/.keep"), "");
  const char* text = document.DocumentText;
  scanner::scan.ScanPosition = text + 5;

  struct Case {
    std::string name;
    std::string cwdAfter;
  };
  const Case cases[] = {
      {"q:/x.ide", dir_.path()},                   // a drive without a mapping
      {Path("missing/x.ide"), dir_.path()},        // a directory that is not there
      {Path("other/missing.ide"), Path("other")},  // a file that is not there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    EXPECT_EQ(Load(c.name), 0);
    EXPECT_EQ(document.DocumentText, text);
    EXPECT_EQ(frameIndex.FrameCount, 1);
    EXPECT_STREQ(frameIndex.FrameIndex[0].label, "KEPT");
    EXPECT_EQ(scanner::scan.ScanPosition, text + 5);
    EXPECT_EQ(Cwd(), c.cwdAfter);
  }
}

ssize_t FailingRead(int, void*, size_t) {
  errno = EIO;
  return -1;
}

TEST_F(LoadIde, AFailedReadLeavesNoUsableDocumentAndTheNextLoadRecovers) {
  const std::string first = Ide("first.ide", FrameText({"A"}));
  ASSERT_EQ(Load(first), 1);
  const std::string second = Ide("second.ide", FrameText({"B", "C"}));
  win::sys::ops().read = &FailingRead;
  EXPECT_EQ(Load(second), 0);
  win::sys::ops().read = &::read;
  EXPECT_EQ(document.DocumentLength, FrameText({"B", "C"}).size());
  EXPECT_EQ(document.DocumentText[0], '\0');  // the new block, nothing read into it
  ASSERT_EQ(Load(second), 1);
  EXPECT_EQ(frameIndex.FrameCount, 2);
  ASSERT_EQ(Load(first), 1);
  EXPECT_EQ(Text(), FrameText({"A"}));
}

// A large text is mapped: it loads as the read did, up to its NUL; a file
// cut short after its length was taken fails as a short read, as it did.
off_t cutTo = -1;
std::string cutFile;
void* CuttingMmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  if (cutTo >= 0 && ::truncate(cutFile.c_str(), cutTo) != 0) return MAP_FAILED;
  return ::mmap(addr, length, prot, flags, fd, offset);
}

TEST_F(LoadIde, ALargeDocumentLoadsAsItsReadDidAndOneCutShortFails) {
  // Frames padded to 1 MB and more, one ending a page exactly.
  for (const std::size_t size : {std::size_t{1} << 20, (std::size_t{1} << 20) + 4096 * 3 + 17}) {
    std::string text = FrameText({"Big", "Last"});
    text.insert(text.find("text</FRAME>"), size - text.size(), 'p');
    ASSERT_EQ(text.size(), size);
    const std::string ide = Ide("big.ide", text);
    const long reads = win::sys::CallCount(win::sys::Call::Read);
    ASSERT_EQ(Load(ide), 1) << size;
    EXPECT_GT(win::sys::CallCount(win::sys::Call::Read), reads);
    EXPECT_EQ(document.DocumentLength, size);
    EXPECT_EQ(Text(), text);
    EXPECT_EQ(frameIndex.FrameCount, 2);

    const long long before = Modified(ide);
    WriteFile(ide, text);
    SetModified(ide, before + 10);  // not the kept copy's file
    win::FlushNameCache();
    cutTo = static_cast<off_t>(size / 2);
    cutFile = ide;
    win::sys::ops().mmap = &CuttingMmap;
    EXPECT_EQ(Load(ide), 0) << size;
    win::sys::ops().mmap = &::mmap;
    cutTo = -1;
    EXPECT_EQ(lastLoadFailure.step, LoadStep::Read) << size;
    EXPECT_EQ(document.DocumentText == nullptr ? 0 : document.DocumentText[0], '\0');
  }
}

TEST_F(LoadIde, AnIndexThatCannotBeHadFailsTheLoadWithTheNewTextInPlace) {
  ASSERT_EQ(Load(Ide("first.ide", FrameText({"A"}))), 1);
  const std::string ide = Ide("locked.ide", FrameText({"B"}));
  WriteFile(Path("locked.FRM"), "FRM3" + Le16(0));
  SetMode(Path("locked.FRM"), 0444);
  SetModified(Path("locked.FRM"), Modified(ide) - 3600);
  EXPECT_EQ(Load(ide), 0);
  EXPECT_EQ(Text(), FrameText({"B"}));
  EXPECT_EQ(Captions(), std::vector<std::string>{"ERROR"});
}

// ---- the documents kept for later loads ----

TEST_F(LoadIde, AReloadAndALookIntoADocumentMetBeforeReadNothing) {
  const std::string main = Ide("main.ide", FrameText({"Home", "Next"}));
  const std::string other = Ide("other.ide", FrameText({"There"}));
  WaitUntilSettled(other);
  ASSERT_EQ(Load(main), 1);
  const char* mainText = document.DocumentText;
  ASSERT_EQ(Load(other), 1);
  const long long indexStamp = Modified(Path("main.FRM"));

  ReadCounter counter;
  ASSERT_EQ(Load(main), 1);
  EXPECT_EQ(counter.reads, 0);
  EXPECT_EQ(document.DocumentText, mainText);
  EXPECT_EQ(frameIndex.FrameCount, 2);
  EXPECT_EQ(FindFrame("next", frameIndex.FrameIndex, frameIndex.FrameCount), 1);
  EXPECT_EQ(+GetFrameRecord(frameIndex.FrameIndex, frameIndex.FrameCount, 2)->number, 1);
  EXPECT_EQ(scanner::scan.ScanPosition, mainText);
  EXPECT_EQ(Cwd(), dir_.path());

  ASSERT_EQ(Load(other), 1);
  EXPECT_EQ(counter.reads, 0);
  EXPECT_EQ(FindFrame("there", frameIndex.FrameIndex, frameIndex.FrameCount), 1);
  EXPECT_EQ(Modified(Path("main.FRM")), indexStamp);
  EXPECT_TRUE(frontEnd_.boxes().empty());
}

// The same relative name stands for another document once the current
// directory changes: the kept index answered is the one of the file the
// name now stands for, whatever was asked before.
TEST_F(LoadIde, AKeptIndexIsTheOneOfTheFileTheNameStandsForFromTheCurrentDirectory) {
  const std::string first = Ide("a/doc.ide", FrameText({"InA"}));
  const std::string second = Ide("b/doc.ide", FrameText({"InB"}));
  WaitUntilSettled(first);
  WaitUntilSettled(second);
  ASSERT_EQ(Load(first), 1);
  ASSERT_EQ(Load(second), 1);
  struct Case {
    const char* directory;
    const char* found;
    const char* missing;
  } cases[] = {{"a", "ina", "inb"}, {"b", "inb", "ina"}, {"a", "ina", "inb"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    ASSERT_EQ(win::ChangeDirectory(Path(c.directory).c_str()), 0);
    const KeptIndex* kept = KeptIndexFor("doc.ide");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(FindFrameInKeptIndex(*kept, c.found), 1);
    EXPECT_EQ(FindFrameInKeptIndex(*kept, c.missing), 0);
  }
  // A name that leads nowhere from here has no kept index.
  ASSERT_EQ(win::ChangeDirectory(dir_.path().c_str()), 0);
  EXPECT_EQ(KeptIndexFor("doc.ide"), nullptr);
}

// Serving a kept document points at its own records: nothing is copied,
// and a build that fills the block afterwards leaves them as they were.
TEST_F(LoadIde, AServedDocumentUsesItsOwnRecordsWhichABuildLeavesAlone) {
  const std::string main = Ide("main.ide", FrameText({"Home", "Next", "Last"}));
  const std::string other = Ide("other.ide", FrameText({"There"}));
  WaitUntilSettled(other);
  ASSERT_EQ(Load(main), 1);
  ASSERT_EQ(Load(other), 1);
  ASSERT_EQ(Load(main), 1);
  const FrameIndexRecord* served = frameIndex.FrameIndex;
  const CachedDocument& kept = documentCache.slots[documentCache.current];
  ASSERT_TRUE(kept.kept);
  EXPECT_EQ(served, kept.records.get());
  EXPECT_NE(served, frameIndex.FrameIndexBlock);
  const std::vector<FrameIndexRecord> before(served, served + frameIndex.FrameCount);

  // Another document's build, large enough to grow the block.
  std::string big = NumberedFrames(250);
  const std::string bigName = Ide("big.ide", big);
  ASSERT_EQ(BuildFrameIndex(big.data(), bigName.c_str()), 250);
  EXPECT_EQ(frameIndex.FrameIndex, frameIndex.FrameIndexBlock);

  ReadCounter counter;
  ASSERT_EQ(Load(main), 1);
  EXPECT_EQ(counter.reads, 0);
  EXPECT_EQ(frameIndex.FrameIndex, served);
  ASSERT_EQ(frameIndex.FrameCount, 3);
  EXPECT_EQ(std::memcmp(served, before.data(), before.size() * sizeof(FrameIndexRecord)), 0);
  EXPECT_EQ(FindFrame("last", frameIndex.FrameIndex, frameIndex.FrameCount), 1);
  for (int n = 1; n <= 3; ++n) {
    const FrameIndexRecord* r = GetFrameRecord(frameIndex.FrameIndex, frameIndex.FrameCount, n);
    ASSERT_NE(r, nullptr) << n;
    EXPECT_EQ(+r->number, n - 1);
    EXPECT_GE(r, served);
    EXPECT_LT(r, served + 3);
  }
}

// A reload that drops the kept copy being served, and then fails, must not
// leave FrameIndex pointing at the records it dropped.
TEST_F(LoadIde, AFailedReloadOfTheServedDocumentLeavesNoIndexInFreedMemory) {
  const std::string main = Ide("main.ide", FrameText({"Home", "Next"}));
  const std::string other = Ide("other.ide", FrameText({"There"}));
  WaitUntilSettled(other);
  ASSERT_EQ(Load(main), 1);
  ASSERT_EQ(Load(other), 1);
  ASSERT_EQ(Load(main), 1);
  ASSERT_EQ(frameIndex.FrameIndex, documentCache.slots[documentCache.current].records.get());

  const long long modified = Modified(main);
  WriteFile(main, FrameText({"Home", "Next", "Added"}));
  SetModified(main, modified + 10);  // another DOS stamp: the index file is stale
  win::FlushNameCache();
  win::sys::ops().read = &FailingRead;
  EXPECT_EQ(Load(main), 0);
  win::sys::ops().read = &::read;
  for (const CachedDocument& slot : documentCache.slots) {
    if (slot.records) {
      EXPECT_NE(frameIndex.FrameIndex, slot.records.get());
    }
  }
  ASSERT_NE(frameIndex.FrameIndex, nullptr);
  // What a check would still do with the index of no meaning.
  FindFrame("home", frameIndex.FrameIndex, frameIndex.FrameCount);
  GetFrameRecord(frameIndex.FrameIndex, frameIndex.FrameCount, 1);
  ASSERT_EQ(Load(main), 1);
  EXPECT_EQ(FindFrame("added", frameIndex.FrameIndex, frameIndex.FrameCount), 1);
}

// A file changed in the very tick of its load could look unchanged later.
TEST_F(LoadIde, AFileChangedInTheTickOfItsLoadIsNotKept) {
  const std::string ide = Ide("fresh.ide", FrameText({"A"}));
  ASSERT_EQ(Load(ide), 1);
  // The stamp the load took decides; on a busy machine the clock may have
  // moved on between the write and the load.
  ASSERT_GE(documentCache.current, 0);
  if (documentCache.slots[documentCache.current].ideFile.settled)
    GTEST_SKIP() << "the clock moved on before the load";
  ReadCounter counter;
  ASSERT_EQ(Load(ide), 1);
  EXPECT_GT(counter.reads, 0);
}

TEST_F(LoadIde, AChangedFileOrIndexIsLoadedTheNormalWay) {
  const std::string ide = Ide("doc.ide", FrameText({"Old"}));
  struct Case {
    const char* name;
    std::string text;  // what doc.ide then holds
    long long shift;   // of its modification time
    bool touchIndex;
  };
  const Case cases[] = {
      {"new time", FrameText({"Old"}), 10, false},
      {"new size", FrameText({"Older"}), 0, false},
      {"new text, same size and time", FrameText({"Newer"}), 0, false},
      {"index file touched", FrameText({"Newer"}), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaitUntilSettled(ide);
    ASSERT_EQ(Load(ide), 1);
    {
      ReadCounter kept;
      ASSERT_EQ(Load(ide), 1);
      ASSERT_EQ(kept.reads, 0);
    }
    const long long before = Modified(ide);
    WriteFile(ide, c.text);
    SetModified(ide, before + c.shift);
    if (c.touchIndex) SetModified(Path("doc.FRM"), Modified(Path("doc.FRM")) + 100);
    win::FlushNameCache();
    ReadCounter counter;
    ASSERT_EQ(Load(ide), 1);
    EXPECT_GT(counter.reads, 0);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(DosStamp(Path("doc.FRM")), DosStamp(ide));
  }
}

// The edited document is read into the block its old copy leaves; the new,
// shorter text must end where it ends, not where the old one did.
// A reader watched on a text: how often it was told to be done, and the
// bytes it found then.
struct Reader {
  static inline const char* text = nullptr;
  static inline int done = 0;
  static inline std::string seen;
  static void Done() {
    ++done;
    seen.assign(text, 20);
  }
};

TEST_F(LoadIde, AnEditedDocumentReloadsIntoItsOldBlockWithItsOwnEnd) {
  const std::string ide = Ide("edit.ide", NumberedFrames(200));
  WaitUntilSettled(ide);
  ASSERT_EQ(Load(ide), 1);
  const char* block = document.DocumentText;
  // A reader of the old text is done with it before the block is written
  // again, and told so once.
  Reader::text = block;
  WatchTextReader(block + 10, &Reader::Done);
  const std::string before(block, 20);
  const std::string shorter = NumberedFrames(150);
  WriteFile(ide, shorter);
  win::FlushNameCache();
  ASSERT_EQ(Load(ide), 1);
  EXPECT_EQ(Reader::done, 1);
  EXPECT_EQ(Reader::seen, before);
  EXPECT_EQ(document.DocumentText, block);
  EXPECT_EQ(document.DocumentLength, shorter.size());
  EXPECT_EQ(std::strlen(document.DocumentText), shorter.size());
  EXPECT_EQ(Text(), shorter);
  EXPECT_EQ(frameIndex.FrameCount, 150);
}

// The block of a document the cache lets go serves a later text of about
// its size, with that text's own bytes and end; a reader of the old text is
// done with it before it is written again.
TEST_F(LoadIde, ABlockLetGoServesALaterTextWithItsOwnBytes) {
  const int n = CachedDocumentLimit + 4;
  std::vector<std::string> names, texts;
  for (int i = 0; i < n; ++i) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "<!--%03d-->\n", i);
    texts.push_back(NumberedFrames(120) + tag);
    names.push_back(Ide("s" + std::to_string(i) + ".ide", texts.back()));
  }
  WaitUntilSettled(names.back());
  Reader::done = 0;
  std::set<const char*> blocks;
  bool reused = false;
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(Load(names[i]), 1);
    reused = reused || blocks.count(document.DocumentText) != 0;
    blocks.insert(document.DocumentText);
    EXPECT_EQ(Text(), texts[i]) << i;
    EXPECT_EQ(std::strlen(document.DocumentText), texts[i].size()) << i;
    if (i == 0) {
      Reader::text = document.DocumentText;
      WatchTextReader(document.DocumentText, &Reader::Done);
    }
  }
  EXPECT_TRUE(reused);
  EXPECT_EQ(Reader::done, 1);
  EXPECT_EQ(Reader::seen, texts[0].substr(0, 20));
  Reader::done = 0;
}

TEST_F(LoadIde, KeptDocumentsAreBoundedAndTheCurrentOneIsNeverDropped) {
  const int n = CachedDocumentLimit + 2;
  for (int i = 0; i < n; ++i) Ide("d" + std::to_string(i) + ".ide", FrameText({"F"}));
  WaitUntilSettled(Path("d" + std::to_string(n - 1) + ".ide"));
  for (int i = 0; i < n; ++i) ASSERT_EQ(Load(Path("d" + std::to_string(i) + ".ide")), 1);
  ReadCounter counter;
  // The current one and the eight before it are kept; the oldest is not.
  ASSERT_EQ(Load(Path("d" + std::to_string(n - 1) + ".ide")), 1);
  ASSERT_EQ(Load(Path("d1.ide")), 1);
  EXPECT_EQ(counter.reads, 0);
  ASSERT_EQ(Load(Path("d0.ide")), 1);
  EXPECT_GT(counter.reads, 0);
}

// A document whose text is no longer kept, loaded again from the very files
// its kept index came from (a reference looked into it before its own
// run), reads its text and takes the kept index: its index file is left
// unread. Any change to that file, even one that keeps its bytes and its
// stamp, has it read again.
TEST_F(LoadIde, ATextLoadedAgainFromTheFilesOfAKeptIndexLeavesTheIndexFileUnread) {
  const std::string main = Ide("main.ide", FrameText({"Home", "Next", "Last"}));
  const int n = CachedDocumentLimit + 1;
  for (int i = 0; i < n; ++i) Ide("d" + std::to_string(i) + ".ide", FrameText({"F"}));
  WaitUntilSettled(Path("d" + std::to_string(n - 1) + ".ide"));
  ASSERT_EQ(Load(main), 1);
  const std::vector<FrameIndexRecord> loaded(frameIndex.FrameIndex,
                                             frameIndex.FrameIndex + frameIndex.FrameCount);
  const auto evict = [&] {
    for (int i = 0; i < n; ++i) ASSERT_EQ(Load(Path("d" + std::to_string(i) + ".ide")), 1);
  };
  evict();
  const std::string index = Path("main.FRM");
  const long long stamp = Modified(index);
  {
    OpenCounter counter;
    ASSERT_EQ(Load(main), 1);
    EXPECT_EQ(OpenCounter::Of(main), 1) << "the text is read";
    EXPECT_EQ(OpenCounter::Of(index), 0);
  }
  EXPECT_EQ(Text(), FrameText({"Home", "Next", "Last"}));
  ASSERT_EQ(frameIndex.FrameCount, 3);
  EXPECT_EQ(std::memcmp(frameIndex.FrameIndex, loaded.data(), 3 * sizeof(FrameIndexRecord)), 0);
  EXPECT_EQ(FindFrame("last", frameIndex.FrameIndex, frameIndex.FrameCount), 1);
  EXPECT_EQ(FindFrame("#2", frameIndex.FrameIndex, frameIndex.FrameCount), 1);
  EXPECT_EQ(FindFrame("#4", frameIndex.FrameIndex, frameIndex.FrameCount), 0);
  EXPECT_TRUE(frontEnd_.boxes().empty());

  const std::string bytes = ReadFile(index);
  WriteFile(index, bytes);
  SetModified(index, stamp);
  win::FlushNameCache();
  evict();
  OpenCounter counter;
  ASSERT_EQ(Load(main), 1);
  EXPECT_GT(OpenCounter::Of(index), 0);
  EXPECT_EQ(frameIndex.FrameCount, 3);
  EXPECT_EQ(Modified(index), stamp) << "current: not built again";
}

// ---- the stamps of a load ----


// A load asks the stamps of its files more than once (is the index stale,
// may the document be kept); each file it opened answers from its handle,
// and a current index is read through the handle that probed it.
// The modification time of what is renamed, as the rename finds it.
struct RenameWatch {
  static inline long long stampAtRename = -1;
  static inline int (*real)(const char*, const char*) = nullptr;
  static int Rename(const char* from, const char* to) {
    struct stat st;
    if (::stat(from, &st) == 0) stampAtRename = static_cast<long long>(st.st_mtime);
    return real(from, to);
  }
};

TEST_F(LoadIde, ALoadOpensItsDocumentAndItsIndexOnceEach) {
  const std::string ide = Ide("doc.ide", FrameText({"One", "Two"}));
  SetModified(ide, SomeTime());
  WaitUntilSettled(ide);
  ASSERT_EQ(Load(ide), 1);
  ASSERT_EQ(Modified(Path("doc.FRM")), SomeTime());
  const long long built = Modified(Path("doc.FRM"));
  ResetState();
  ASSERT_NE(InitFrameIndex(), 0);

  {
    OpenCounter counter;
    ASSERT_EQ(Load(ide), 1);
    EXPECT_EQ(OpenCounter::Of(ide), 1);
    EXPECT_EQ(OpenCounter::Of(Path("doc.FRM")), 1);
  }
  EXPECT_EQ(frameIndex.FrameCount, 2);
  EXPECT_EQ(Modified(Path("doc.FRM")), built) << "current: not built again";
  // Kept, as a current index lets it be: loaded again it reads nothing.
  ASSERT_EQ(Load(Ide("other.ide", FrameText({"X"}))), 1);
  ReadCounter reads;
  ASSERT_EQ(Load(ide), 1);
  EXPECT_EQ(reads.reads, 0);

  // Stale by its stamp: built again within the load, and current after it.
  SetModified(ide, SomeTime() + 7200);
  WaitUntilSettled(ide);
  ASSERT_EQ(Load(ide), 1);
  EXPECT_EQ(Modified(Path("doc.FRM")), SomeTime() + 7200);
  ASSERT_EQ(Load(Path("other.ide")), 1);
  ReadCounter again;
  ASSERT_EQ(Load(ide), 1);
  EXPECT_EQ(again.reads, 0) << "kept: the index is current";

  // Outside a load every question opens the file again.
  OpenCounter counter;
  EXPECT_FALSE(IndexFileIsStale(ide.c_str(), Path("doc.FRM").c_str()));
  EXPECT_EQ(OpenCounter::Of(ide), 1);
  EXPECT_EQ(OpenCounter::Of(Path("doc.FRM")), 1);
}

// A build stamps the new index file before it takes the index's name:
// whoever finds the index there finds it current, and the load opens it
// once more only to read it back.
TEST_F(LoadIde, ABuiltIndexHasItsStampBeforeItIsInPlace) {
  const std::string ide = Ide("doc.ide", FrameText({"One", "Two"}));
  SetModified(ide, SomeTime());
  RenameWatch::real = win::sys::ops().rename;
  win::sys::ops().rename = &RenameWatch::Rename;
  OpenCounter counter;
  const int loaded = Load(ide);
  win::sys::ops().rename = RenameWatch::real;
  ASSERT_EQ(loaded, 1);
  EXPECT_EQ(RenameWatch::stampAtRename, SomeTime());
  EXPECT_EQ(Modified(Path("doc.FRM")), SomeTime());
  EXPECT_EQ(OpenCounter::Of(Path("doc.FRM")), 2) << "the look for it and the read back";
  EXPECT_FALSE(IndexFileIsStale(ide.c_str(), Path("doc.FRM").c_str()));
}

// A box of a build waits for the user, who may save the document meanwhile:
// the stamp the index gets is the one the document has after the box, and
// the new index is current by it.
TEST_F(LoadIde, ADocumentChangedWhileABoxOfTheBuildIsUpStampsTheIndexAsItIsThen) {
  const std::string ide = Ide("dup.ide", FrameText({"Same", "Same"}));
  SetModified(ide, SomeTime());
  const long long saved = SomeTime() + 3600;
  struct SavingFrontEnd : win::ScriptedFrontEnd {
    std::string name;
    long long when = 0;
    int ShowMessageBox(win::HWND owner, const std::string& text, const std::string& caption,
                       win::UINT type) override {
      SetModified(name, when);
      return ScriptedFrontEnd::ShowMessageBox(owner, text, caption, type);
    }
  } saving;
  saving.name = ide;
  saving.when = saved;
  win::FrontEnd* before = win::SetFrontEnd(&saving);
  const int loaded = Load(ide);
  win::SetFrontEnd(before);
  ASSERT_EQ(loaded, 1);
  ASSERT_FALSE(saving.boxes().empty());
  EXPECT_EQ(saving.boxes()[0].caption, "Duplicate Frame Label");
  EXPECT_EQ(Modified(Path("dup.FRM")), saved);
  EXPECT_FALSE(IndexFileIsStale(ide.c_str(), Path("dup.FRM").c_str()));
}

}  // namespace
}  // namespace frameindex::testing
