#include "verifier/app/worker_channel.h"

namespace app::channel {

namespace {

void PutLittle(std::string* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t GetLittle(const std::string& in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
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
  if (!ok_ || bytes_.size() - at_ < 4) {
    ok_ = false;
    return {};
  }
  const std::size_t length = GetLittle(bytes_, at_, 4);
  if (bytes_.size() - at_ - 4 < length) {
    ok_ = false;
    return {};
  }
  std::string text = bytes_.substr(at_ + 4, length);
  at_ += 4 + length;
  return text;
}

std::string Frame(Kind kind, const std::string& payload) {
  std::string framed;
  framed.reserve(kHeader + payload.size());
  framed.push_back(static_cast<char>(kind));
  PutLittle(&framed, payload.size(), 4);
  framed += payload;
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
  f->file = d.Text();
  f->relative = d.Text();
  f->where.line = static_cast<std::uint32_t>(d.Number());
  f->where.column = static_cast<std::uint32_t>(d.Number());
  f->kind = static_cast<checks::EntryKind>(d.Number());
  f->target = d.Text();
  f->tag = d.Text();
  f->attribute = d.Text();
  f->frame = d.Text();
  f->frameNumber = static_cast<int>(d.Number());
  f->inDocumentHeader = d.Number() != 0;
  f->pictureLink = d.Text();
  f->standing = static_cast<Standing>(d.Number());
  f->document = static_cast<int>(d.Number());
  f->code = d.Text();
  f->message = d.Text();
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
  for (std::int64_t i = 0; i < frames && d.ok(); ++i) {
    FrameOutcome frame;
    frame.label = d.Text();
    frame.number = static_cast<int>(d.Number());
    o->verified.push_back(std::move(frame));
  }
  o->references = static_cast<unsigned long>(d.Number());
  o->notFound = static_cast<unsigned long>(d.Number());
  o->completed = d.Number() != 0;
  o->reason = d.Text();
  return d.Whole();
}

}  // namespace app::channel
