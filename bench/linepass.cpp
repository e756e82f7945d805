// linepass IDEFILE REPORT COPY: the plain line pass that FRMNOTE is measured
// against. It reads the IDE file line by line and copies the report line by
// line to COPY, with the C library's buffered streams and a 2048-byte line
// buffer, as the least any program doing FRMNOTE's two passes must do.
// Prints the lines it read, so that the reading cannot be left out.
#include <cstdio>

namespace {

constexpr int kLine = 2048;

long CountLines(std::FILE* in, std::FILE* copy) {
  static char line[kLine];
  long lines = 0;
  while (std::fgets(line, kLine, in) != nullptr) {
    ++lines;
    if (copy != nullptr && std::fputs(line, copy) == EOF) return -1;
  }
  return std::ferror(in) ? -1 : lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: linepass IDEFILE REPORT COPY\n");
    return 2;
  }
  std::FILE* ide = std::fopen(argv[1], "r");
  std::FILE* report = std::fopen(argv[2], "r");
  std::FILE* copy = std::fopen(argv[3], "w");
  if (ide == nullptr || report == nullptr || copy == nullptr) {
    std::fprintf(stderr, "linepass: cannot open %s, %s or %s\n", argv[1], argv[2], argv[3]);
    return 1;
  }
  const long ideLines = CountLines(ide, nullptr);
  const long reportLines = CountLines(report, copy);
  if (ideLines < 0 || reportLines < 0 || std::fclose(copy) != 0) {
    std::fprintf(stderr, "linepass: a read or a write failed\n");
    return 1;
  }
  std::fclose(ide);
  std::fclose(report);
  std::printf("%ld %ld\n", ideLines, reportLines);
  return 0;
}
