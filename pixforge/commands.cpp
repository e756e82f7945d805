#include "pixforge/commands.h"

namespace pixforge {
namespace {

constexpr std::string_view kViewerFormat = "%ls\\programs\\peekr.exe %ls";
constexpr std::string_view kPcxReaderFormat = "%ls\\programs\\rdpcx %ls %ls\\temp.bit";
constexpr std::string_view kMacReaderFormat = "%ls\\programs\\rdmac %ls\\temp.bit %ls";
constexpr std::string_view kReducedPcxWriterFormat =
    "%ls\\programs\\wrpcx %ls\\temp.bit %ls -r %ls";

struct WriterEntry {
  OutputType type;
  const char* name;
  std::string_view format;
};

constexpr WriterEntry kWriters[] = {
    {OutputType::Bmp, "wrbmp", "%ls\\programs\\wrbmp %ls\\temp.bit %ls"},
    {OutputType::G4, "wrg4", "%ls\\programs\\wrg4 %ls\\temp.bit %ls"},
    {OutputType::Img, "wrimg", "%ls\\programs\\wrimg %ls\\temp.bit %ls"},
    {OutputType::Pcx, "wrpcx", "%ls\\programs\\wrpcx %ls\\temp.bit %ls"},
};

const WriterEntry* FindEntry(OutputType type) {
  for (const WriterEntry& e : kWriters)
    if (e.type == type) return &e;
  return nullptr;
}

}  // namespace

std::string FormatCommand(std::string_view format, std::initializer_list<std::string_view> texts) {
  constexpr std::string_view kSlot = "%ls";
  std::size_t size = format.size();
  for (std::string_view t : texts) size += t.size();
  std::string out;
  out.reserve(size);
  const std::string_view* next = texts.begin();
  for (std::size_t pos = 0;;) {
    const std::size_t slot = format.find(kSlot, pos);
    out.append(format.substr(pos, slot - pos));
    if (slot == std::string_view::npos) break;
    if (next != texts.end()) out.append(*next++);
    pos = slot + kSlot.size();
  }
  return out;
}

std::string ViewerCommand(std::string_view productDir, std::string_view outputName) {
  return FormatCommand(kViewerFormat, {productDir, outputName});
}

std::string ReaderCommand(InputType type, std::string_view productDir, std::string_view inputName) {
  if (type == InputType::Pcx)
    return FormatCommand(kPcxReaderFormat, {productDir, inputName, productDir});
  return FormatCommand(kMacReaderFormat, {productDir, productDir, inputName});
}

std::optional<Writer> FindWriter(InputType input, OutputType output) {
  if (input == InputType::Pcx && output == OutputType::Pcx) return std::nullopt;
  const WriterEntry* e = FindEntry(output);
  if (e == nullptr) return std::nullopt;
  return Writer{e->type, e->name};
}

std::string WriterCommand(const Writer& writer, std::string_view productDir,
                          std::string_view outputName, std::string_view reductionArg) {
  if (writer.type == OutputType::Pcx && !reductionArg.empty())
    return FormatCommand(kReducedPcxWriterFormat,
                         {productDir, productDir, outputName, reductionArg});
  const WriterEntry* e = FindEntry(writer.type);
  return e != nullptr ? FormatCommand(e->format, {productDir, productDir, outputName})
                      : std::string();
}

}  // namespace pixforge
