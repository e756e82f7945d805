// The converter stand-ins find the files the conversion dialog names with
// their own resolver (pictools.py). It must agree with the platform's on
// every name, or a converter reads or writes another file than the one the
// dialog checked: both resolve one table of names on one tree here.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/test_support.h"

namespace {

using win::testing::WriteFile;

// Runs pictools.resolve on each name in `dir`, without a shell. One result
// per name: the path, or "<failure>" when it raised (an unmapped drive).
std::vector<std::string> ResolveWithStandIn(const std::string& dir,
                                            const std::vector<std::string>& names) {
  static const char code[] =
      "import os, sys\n"
      "sys.dont_write_bytecode = True\n"
      "sys.path.insert(0, sys.argv[1])\n"
      "import pictools\n"
      "out = []\n"
      "for name in sys.argv[2:]:\n"
      "    try:\n"
      "        out.append(os.fsencode(pictools.resolve(name)))\n"
      "    except pictools.Failure:\n"
      "        out.append(b'<failure>')\n"
      "sys.stdout.buffer.write(b'\\0'.join(out) + b'\\0')\n";
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const std::string programs = std::string(ZUVA_SOURCE_DIR) + "/product/programs";
  std::vector<std::string> args = {"python3", "-c", code, programs};
  args.insert(args.end(), names.begin(), names.end());
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp("python3", argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  std::string output;
  char piece[4096];
  for (ssize_t n; (n = read(pipeFds[0], piece, sizeof piece)) > 0;) output.append(piece, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "python3 failed";
  std::vector<std::string> results;
  for (std::size_t at = 0; at < output.size();) {
    std::size_t end = output.find('\0', at);
    if (end == std::string::npos) end = output.size();
    results.push_back(output.substr(at, end - at));
    at = end + 1;
  }
  return results;
}

std::vector<std::string> ResolveWithPlatform(const std::string& dir,
                                             const std::vector<std::string>& names) {
  EXPECT_EQ(chdir(dir.c_str()), 0);
  win::FlushNameCache();
  std::vector<std::string> results;
  for (const std::string& name : names) {
    const std::string path = win::ResolvePath(name.c_str());
    results.push_back(path.empty() ? "<failure>" : path);
  }
  return results;
}

TEST(PictoolsResolve, AgreesWithThePlatformOnEveryName) {
  win::testing::TempDir tree;
  const std::string c = tree / "drv/caf\xc3\xa9";  // café, in UTF-8
  const std::string d = tree / "other drive";
  for (const char* file : {"Docs/readme.txt", "Docs/PIC.PCX", "Docs/Pic.pcx", "Docs/pic.PCX",
                           "Sub/Deeper/file.bmp", "Plain", "\xc3\x89T\xc3\x89/x"}) {
    WriteFile(c + "/" + file, "x");
  }
  WriteFile(d + "/A.bit", "x");
  // Lone CRs, CR LF, blanks, quotes and a line that is no header: the two
  // readers of WIN.INI must split and trim it alike.
  const std::string ini = tree / "win.ini";
  WriteFile(ini, "\xEF\xBB\xBF[Drives]\r\nC = " + c + "\r[ unclosed\rD='" + d +
                     "'\r\n[drives]\nE=/nowhere\n");
  win::testing::ScopedWinIni scoped(ini);

  const std::vector<std::string> names = {
      "C:/Docs/readme.txt",  "c:\\DOCS\\README.TXT",     "C:/docs/pic.pcx",
      "C:/docs/Pic.pcx",     "C:/docs/PIC.pcx",          "C:/Sub/deeper/FILE.BMP",
      "C:/sub/missing/File.bmp", "C:/Plain/x",           "C:/\xc3\xa9t\xc3\xa9/x",
      "C:/\xc3\x89t\xc3\x89/X", "C:",                    "C:/",
      "C:docs/readme.txt",   "C:/docs/",                 "C://docs\\\\pic.pcx",
      "C:/Sub/./deeper/../Deeper/File.bmp",              "D:/a.BIT",
      "d:a.bit",             "E:/x",                     "drv/CAF\xc3\xa9/docs/README.txt",
      "./drv/caf\xc3\xa9/SUB/", tree / "DRV/caf\xc3\xa9/docs/pic.pcx", "/",
  };
  const std::string inC = c + "/Sub";
  for (const std::string& dir : {tree.path(), inC}) {
    SCOPED_TRACE(dir);
    const std::vector<std::string> platform = ResolveWithPlatform(dir, names);
    const std::vector<std::string> standIn = ResolveWithStandIn(dir, names);
    ASSERT_EQ(standIn.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(standIn[i], platform[i]) << names[i];
    }
    // A few the two could get wrong alike.
    EXPECT_EQ(platform[1], c + "/Docs/readme.txt");
    EXPECT_EQ(platform[2], c + "/Docs/PIC.PCX");  // the first in byte order
    EXPECT_EQ(platform[6], c + "/Sub/missing/File.bmp");
    EXPECT_EQ(platform[18], "<failure>");  // only the first [Drives] counts
  }
}

}  // namespace
