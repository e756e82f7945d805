// What a worker of a parallel `xrefscan verify` tells the process that
// started it, over one pipe: the bytes it wrote, the findings it made, the
// loads of documents it did, and how each of its entries ended. One
// channel carries all of it, so the parent sees everything in the order
// the worker did it.
//
// A message is a kind byte, a 32-bit little-endian payload length and the
// payload; numbers in a payload are 64-bit little-endian, texts a 32-bit
// length and the bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "verifier/app/findings.h"

namespace app::channel {

enum class Kind : std::uint8_t {
  StepBegin = 1,  // Number: the step (index into the command's steps) now running
  Out,            // bytes for standard output
  Err,            // bytes for standard error
  Found,          // a Finding (a verdict or a warning that is not the end)
  Verdicts,       // NOT FOUND verdicts the worker printed itself: their counts by standing
                  // (Numbers: new, excluded, known), then their bytes for standard output
  LoadBegin,      // Text: the key of the document a load is for
  LoadEnd,        // Text key, Number 1 when the load built and wrote the document's index
  Document,       // a DocumentOutcome: one press of Start Verify
  Finish,         // the program ends inside the run: the document formats write now
  StepEnd,        // Number failed (0/1), Number RunResult, Number stop signal (0 none)
  Exit,           // Number: the status the worker ends with through the program's exit
  Idle,           // the worker took the chain given last and asks for the next
  Done,           // every step given to the worker has been done, or it stopped
};

struct Message {
  Kind kind = Kind::Done;
  std::string payload;
};

// Builds a payload.
class Encoder {
 public:
  Encoder& Number(std::int64_t value);
  Encoder& Text(const std::string& text);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Reads a payload back. Once a read runs past the end, ok() is false and
// every later read gives 0 or an empty text.
class Decoder {
 public:
  explicit Decoder(const std::string& bytes) : bytes_(bytes) {}
  std::int64_t Number();
  std::string Text();
  // The same into *text, which keeps its room: the decoder of many fields.
  void TextInto(std::string* text);
  // Whether every read so far was whole, and the payload is used up.
  bool Whole() const { return ok_ && at_ == bytes_.size(); }
  bool ok() const { return ok_; }

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// A whole message, ready to write.
std::string Frame(Kind kind, const std::string& payload);
// The same, put at the end of *out.
void AppendFrame(std::string* out, Kind kind, const char* payload, std::size_t size);

// Takes the first whole message off the front of `buffer` (from *offset on)
// into *message and moves *offset past it. Returns 1 for a message, 0 when
// the buffer holds no whole one yet (nothing moved), -1 when what is there
// cannot be a message (an unknown kind).
int TakeMessage(const std::string& buffer, std::size_t* offset, Message* message);

// A Verdicts message is grown in place at the end of the bytes a worker
// has pending, verdict after verdict, while nothing else is sent: the
// parent then takes one message for many lines. OpenVerdicts puts an empty
// one at the end of *out and returns where it starts; the others change
// the one that starts at `at`, which must still be the last.
std::size_t OpenVerdicts(std::string* out);
void AddVerdictBytes(std::string* out, std::size_t at, const char* bytes, std::size_t size);
void CountVerdict(std::string* out, std::size_t at, Standing standing);
// False when the payload is not a whole Verdicts message.
bool DecodeVerdicts(const std::string& payload, Results::Printed* counts,
                    std::string_view* bytes);

std::string EncodeFinding(const Finding& finding);
// False (and *finding partly set) when the payload is not a whole finding.
bool DecodeFinding(const std::string& payload, Finding* finding);

std::string EncodeDocument(const DocumentOutcome& document);
bool DecodeDocument(const std::string& payload, DocumentOutcome* document);

}  // namespace app::channel
