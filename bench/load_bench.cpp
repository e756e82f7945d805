// Loading a large IDE document, measured against the plain tools that do
// the least the same work needs, in one run and on the same warm file:
//
//   ratio build/grep        LoadIdeFile without an index file  /  grep -c '<FRAME' FILE
//   ratio warm-load/cat     LoadIdeFile with a current index   /  cat FILE > /dev/null
//   ratio scan/memchr       BuildFrameIndex on the loaded text  /  one memchr pass over it
//   ratio cached-load/cat   LoadIdeFile of the document kept from before  /  cat
//   ratio first-load/cat    the warm load as the first of a new process  /  cat
//   peak-rss-mb             the peak memory of a process that makes one warm load
//
// Each side is the best of a few repetitions. The loads after the first in
// one process read into the block the previous copy of the document leaves
// (as the reload of an edited document does); a new process must first have
// the kernel map and clear fresh memory, which first-load shows.
//   load_bench FILE            the figures above
//   load_bench --warm-load FILE  one warm load, its time printed (the process measured for memory)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "verifier/frameindex/frameindex.h"

extern char** environ;

namespace {

constexpr int Repetitions = 5;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Best(const std::function<void()>& prepare, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < Repetitions; ++i) {
    prepare();
    const double t = Seconds(work);
    if (t < best) best = t;
  }
  return best;
}

// Runs a program without a shell. Its output goes to /dev/null, or, when
// output is given, into a pipe that is read to the end (GNU grep stops at
// the first match when its output is /dev/null). Returns the exit status,
// and the child's peak resident size in kilobytes when asked.
int Run(const std::vector<std::string>& args, std::string* output = nullptr,
        long* maxRssKb = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeEnds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output != nullptr) {
    if (pipe(pipeEnds) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output != nullptr) close(pipeEnds[1]);
  if (spawned != 0) {
    std::fprintf(stderr, "load_bench: cannot start %s: %s\n", argv[0], std::strerror(spawned));
    std::exit(1);
  }
  if (output != nullptr) {
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      output->append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0) return -1;
  if (maxRssKb != nullptr) *maxRssKb = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string IndexFile(const std::string& ide) { return frameindex::IndexFileName(ide.c_str()); }

int Load(const std::string& name) {
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  return frameindex::LoadIdeFile(buffer.data());
}

void Fresh() {
  frameindex::ResetFrameIndex();
  if (!frameindex::InitFrameIndex()) {
    std::fprintf(stderr, "load_bench: no memory for the frame index\n");
    std::exit(1);
  }
}

void MustLoad(const std::string& name) {
  if (!Load(name)) {
    std::fprintf(stderr, "load_bench: %s does not load\n", name.c_str());
    std::exit(1);
  }
}

void Print(const char* name, double ours, double theirs) {
  std::printf("ratio %s %.2f\n", name, theirs > 0 ? ours / theirs : 0.0);
  std::fprintf(stderr, "  %-16s %8.2f ms against %8.2f ms\n", name, ours * 1e3, theirs * 1e3);
}

// One load in a process of its own, as a first load in the verifier is:
// prints its time in seconds.
int WarmLoad(const std::string& file) {
  if (!frameindex::InitFrameIndex()) return 1;
  int loaded = 0;
  const double t = Seconds([&] { loaded = Load(file); });
  std::printf("%.6f\n", t);
  return loaded ? 0 : 1;
}

// Gives the file a new change time with its stamp as it was: a kept copy
// no longer counts as the file, while its index file stays current.
void Touch(const std::string& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) std::exit(1);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (::utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) std::exit(1);
}

// Waits until a load of the file may be kept (its change lies in an earlier
// clock tick).
void Settle() { ::usleep(50 * 1000); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--warm-load") == 0) return WarmLoad(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: load_bench IDEFILE\n");
    return 2;
  }
  const std::string file = win::FullPath(argv[1]);
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) {
    std::fprintf(stderr, "load_bench: %s: no such file\n", file.c_str());
    return 1;
  }
  // The measured process must not pick up the user's WIN.INI.
  const std::string ini = file + ".bench-win.ini";
  setenv("WININI", ini.c_str(), 1);
  const std::string index = IndexFile(file);
  const std::string self = argv[0];

  Run({"cat", file});  // warm the page cache
  std::string count;
  Run({"grep", "-c", "<FRAME", file}, &count);
  const double grep = Best([] {},
                           [&] {
                             std::string discarded;
                             Run({"grep", "-c", "<FRAME", file}, &discarded);
                           });
  const double cat = Best([] {}, [&] { Run({"cat", file}); });

  // Each load after the first reads into the block its predecessor, a copy
  // of the same file, leaves behind, as the reload of an edited document does.
  Fresh();
  const double build = Best([&] { std::remove(index.c_str()); }, [&] { MustLoad(file); });
  const double warm = Best([&] { Touch(file); }, [&] { MustLoad(file); });
  Settle();
  MustLoad(file);
  // Kept from the load before: served from memory.
  const double cached = Best([] {}, [&] { MustLoad(file); });

  char* text = frameindex::document.DocumentText;
  const std::size_t length = frameindex::document.DocumentLength;
  const double scan = Best([] {},
                           [&] {
                             if (frameindex::BuildFrameIndex(text, file.c_str()) == 0) std::exit(1);
                           });
  volatile const void* sink = nullptr;
  const double pass = Best([] {}, [&] { sink = std::memchr(text, '\x01', length); });
  (void)sink;
  const int frames = frameindex::frameIndex.FrameCount;
  frameindex::ResetFrameIndex();

  long rssKb = 0;
  double first = 1e30;
  for (int i = 0; i < Repetitions; ++i) {
    std::string seconds;
    long kb = 0;
    if (Run({self, "--warm-load", file}, &seconds, &kb) != 0) {
      std::fprintf(stderr, "load_bench: the warm load failed\n");
      return 1;
    }
    first = std::min(first, std::atof(seconds.c_str()));
    rssKb = std::max(rssKb, kb);
  }
  std::fprintf(stderr, "load_bench: %s, %.1f MB, %d frames (grep counts %s)\n", file.c_str(),
               static_cast<double>(st.st_size) / (1 << 20), frames,
               count.empty() ? "nothing" : count.substr(0, count.size() - 1).c_str());
  Print("build/grep", build, grep);
  Print("warm-load/cat", warm, cat);
  Print("scan/memchr", scan, pass);
  Print("cached-load/cat", cached, cat);
  Print("first-load/cat", first, cat);
  std::printf("peak-rss-mb %ld\n", (rssKb + 1023) / 1024);
  std::remove(ini.c_str());
  return 0;
}
