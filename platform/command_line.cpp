#include "platform/command_line.h"

#include <getopt.h>

namespace win {
namespace {

// getopt_long's value for the option at `index` of the table: above every
// character, so that it never collides with a short option.
constexpr int kFirstLongValue = 256;

std::string Shown(const CommandOption& o) {
  if (o.name != nullptr) return std::string("--") + o.name;
  return std::string("-") + o.letter;
}

// The option word as written, without a value joined to it by '='.
std::string WrittenName(const std::string& word) {
  const std::size_t equals = word.find('=');
  return word.rfind("--", 0) == 0 && equals != std::string::npos ? word.substr(0, equals) : word;
}

}  // namespace

bool ReadCommandLine(const std::vector<std::string>& args, const std::vector<CommandOption>& table,
                     CommandLine* line, std::string* error) {
  // A leading ':' has a missing value reported apart from an unknown
  // option; '-' would hand operands back in place, but their order among
  // themselves is all that counts, and permuting keeps them in it.
  std::string letters = ":";
  std::vector<option> longs;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const CommandOption& o = table[i];
    const int value = kFirstLongValue + static_cast<int>(i);
    if (o.letter != 0) {
      letters += o.letter;
      if (o.takesValue) letters += ':';
    }
    if (o.name != nullptr)
      longs.push_back({o.name, o.takesValue ? required_argument : no_argument, nullptr, value});
  }
  longs.push_back({nullptr, 0, nullptr, 0});

  // getopt_long permutes its vector; it gets copies, and a program name it
  // skips. (With POSIXLY_CORRECT set it stops at the first operand, as
  // every GNU tool does.)
  std::vector<std::string> words{"command"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  optind = 0;  // a fresh scan, also after an earlier one
  opterr = 0;  // the messages are the caller's
  for (;;) {
    const int c = getopt_long(argc, argv.data(), letters.c_str(), longs.data(), nullptr);
    if (c == -1) break;
    // The word that held the option: getopt_long has moved optind past it.
    const std::string word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    if (c == ':' || c == '?') {
      std::string name = WrittenName(word);
      // optopt names the option when getopt_long knew it: its letter, or
      // its value for a long one; 0 for a long name it did not know.
      const CommandOption* known = nullptr;
      if (optopt >= kFirstLongValue &&
          static_cast<std::size_t>(optopt - kFirstLongValue) < table.size())
        known = &table[static_cast<std::size_t>(optopt - kFirstLongValue)];
      for (const CommandOption& o : table)
        if (optopt != 0 && optopt < kFirstLongValue && o.letter == optopt) known = &o;
      if (known != nullptr && optopt < kFirstLongValue) name = std::string("-") + known->letter;
      else if (known != nullptr) name = Shown(*known);
      if (c == ':')
        *error = "option '" + name + "' needs a value";
      else if (known != nullptr && !known->takesValue)
        *error = "option '" + name + "' takes no value";
      else if (optopt != 0 && optopt < kFirstLongValue)
        *error = "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
      else
        *error = "unknown option '" + name + "'";
      return false;
    }
    const CommandOption* given = nullptr;
    if (c >= kFirstLongValue) {
      given = &table[static_cast<std::size_t>(c - kFirstLongValue)];
    } else {
      for (const CommandOption& o : table)
        if (o.letter == c) given = &o;
    }
    if (given == nullptr) {  // cannot be: every letter came from the table
      *error = "unknown option '" + WrittenName(word) + "'";
      return false;
    }
    line->options.push_back({given->id, Shown(*given), optarg != nullptr ? optarg : ""});
  }
  for (int i = optind; i < argc; ++i) line->operands.push_back(argv[i]);
  return true;
}

}  // namespace win
