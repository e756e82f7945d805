#include "verifier/app/worker_channel.h"

namespace app::channel {

namespace {

// The bytes of a number, least significant first, added in one append:
// a finding has a dozen numbers, and a byte at a time was a call a byte.
void PutLittle(std::string* out, std::uint64_t value, int bytes) {
  char little[8];
  for (int i = 0; i < bytes; ++i) little[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  out->append(little, static_cast<std::size_t>(bytes));
}

std::uint64_t GetLittle(const std::string& in, std::size_t at, int bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data() + at);
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return value;
}

constexpr std::size_t kHeader = 5;

}  // namespace

Encoder& Encoder::Number(std::int64_t value) {
  PutLittle(&bytes_, static_cast<std::uint64_t>(value), 8);
  return *this;
}

Encoder& Encoder::Text(const std::string& text) {
  PutLittle(&bytes_, text.size(), 4);
  bytes_ += text;
  return *this;
}

std::int64_t Decoder::Number() {
  if (!ok_ || bytes_.size() - at_ < 8) {
    ok_ = false;
    return 0;
  }
  const auto value = static_cast<std::int64_t>(GetLittle(bytes_, at_, 8));
  at_ += 8;
  return value;
}

std::string Decoder::Text() {
  std::string text;
  TextInto(&text);
  return text;
}

void Decoder::TextInto(std::string* text) {
  if (!ok_ || bytes_.size() - at_ < 4) {
    ok_ = false;
    text->clear();
    return;
  }
  const std::size_t length = GetLittle(bytes_, at_, 4);
  if (bytes_.size() - at_ - 4 < length) {
    ok_ = false;
    text->clear();
    return;
  }
  text->assign(bytes_, at_ + 4, length);
  at_ += 4 + length;
}

void AppendFrame(std::string* out, Kind kind, const char* payload, std::size_t size) {
  out->push_back(static_cast<char>(kind));
  PutLittle(out, size, 4);
  out->append(payload, size);
}

std::string Frame(Kind kind, const std::string& payload) {
  std::string framed;
  framed.reserve(kHeader + payload.size());
  AppendFrame(&framed, kind, payload.data(), payload.size());
  return framed;
}

int TakeMessage(const std::string& buffer, std::size_t* offset, Message* message) {
  const std::size_t at = *offset;
  if (buffer.size() - at < kHeader) return 0;
  const auto kind = static_cast<unsigned char>(buffer[at]);
  if (kind < static_cast<unsigned char>(Kind::StepBegin) ||
      kind > static_cast<unsigned char>(Kind::Done))
    return -1;
  const std::size_t length = GetLittle(buffer, at + 1, 4);
  if (buffer.size() - at - kHeader < length) return 0;
  message->kind = static_cast<Kind>(kind);
  message->payload.assign(buffer, at + kHeader, length);
  *offset = at + kHeader + length;
  return 1;
}

namespace {

constexpr std::size_t kVerdictCounts = 3 * 8;

void SetLittle(std::string* out, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) (*out)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::size_t OpenVerdicts(std::string* out) {
  const std::size_t at = out->size();
  const char counts[kVerdictCounts] = {};
  AppendFrame(out, Kind::Verdicts, counts, sizeof counts);
  return at;
}

void AddVerdictBytes(std::string* out, std::size_t at, const char* bytes, std::size_t size) {
  out->append(bytes, size);
  SetLittle(out, at + 1, out->size() - at - kHeader, 4);
}

void CountVerdict(std::string* out, std::size_t at, Standing standing) {
  const std::size_t field =
      at + kHeader + 8 * (standing == Standing::Excluded ? 1 : standing == Standing::Known ? 2 : 0);
  SetLittle(out, field, GetLittle(*out, field, 8) + 1, 8);
}

bool DecodeVerdicts(const std::string& payload, Results::Printed* counts,
                    std::string_view* bytes) {
  if (payload.size() < kVerdictCounts) return false;
  counts->fresh = static_cast<unsigned long>(GetLittle(payload, 0, 8));
  counts->excluded = static_cast<unsigned long>(GetLittle(payload, 8, 8));
  counts->known = static_cast<unsigned long>(GetLittle(payload, 16, 8));
  *bytes = std::string_view(payload).substr(kVerdictCounts);
  return true;
}

std::string EncodeFinding(const Finding& f) {
  Encoder e;
  e.Number(static_cast<int>(f.severity)).Text(f.file).Text(f.relative);
  e.Number(f.where.line).Number(f.where.column);
  e.Number(static_cast<int>(f.kind)).Text(f.target).Text(f.tag).Text(f.attribute);
  e.Text(f.frame).Number(f.frameNumber).Number(f.inDocumentHeader ? 1 : 0).Text(f.pictureLink);
  e.Number(static_cast<int>(f.standing)).Number(f.document).Text(f.code).Text(f.message);
  return e.bytes();
}

bool DecodeFinding(const std::string& payload, Finding* f) {
  Decoder d(payload);
  f->severity = static_cast<Severity>(d.Number());
  d.TextInto(&f->file);
  d.TextInto(&f->relative);
  f->where.line = static_cast<std::uint32_t>(d.Number());
  f->where.column = static_cast<std::uint32_t>(d.Number());
  f->kind = static_cast<checks::EntryKind>(d.Number());
  d.TextInto(&f->target);
  d.TextInto(&f->tag);
  d.TextInto(&f->attribute);
  d.TextInto(&f->frame);
  f->frameNumber = static_cast<int>(d.Number());
  f->inDocumentHeader = d.Number() != 0;
  d.TextInto(&f->pictureLink);
  f->standing = static_cast<Standing>(d.Number());
  f->document = static_cast<int>(d.Number());
  d.TextInto(&f->code);
  d.TextInto(&f->message);
  return d.Whole();
}

std::string EncodeDocument(const DocumentOutcome& o) {
  Encoder e;
  e.Text(o.file).Text(o.relative).Number(o.frames).Number(static_cast<std::int64_t>(o.verified.size()));
  for (const FrameOutcome& frame : o.verified) e.Text(frame.label).Number(frame.number);
  e.Number(static_cast<std::int64_t>(o.references)).Number(static_cast<std::int64_t>(o.notFound));
  e.Number(o.completed ? 1 : 0).Text(o.reason);
  return e.bytes();
}

bool DecodeDocument(const std::string& payload, DocumentOutcome* o) {
  Decoder d(payload);
  o->file = d.Text();
  o->relative = d.Text();
  o->frames = static_cast<int>(d.Number());
  const std::int64_t frames = d.Number();
  // Each frame takes at least 12 bytes: a count beyond that is no count.
  if (frames < 0 || static_cast<std::uint64_t>(frames) > payload.size() / 12) return false;
  o->verified.clear();
  o->verified.reserve(static_cast<std::size_t>(frames));
  for (std::int64_t i = 0; i < frames && d.ok(); ++i) {
    FrameOutcome& frame = o->verified.emplace_back();
    d.TextInto(&frame.label);
    frame.number = static_cast<int>(d.Number());
  }
  o->references = static_cast<unsigned long>(d.Number());
  o->notFound = static_cast<unsigned long>(d.Number());
  o->completed = d.Number() != 0;
  o->reason = d.Text();
  return d.Whole();
}

}  // namespace app::channel
