// What the editor asks about a place in a document: where a reference
// leads, what it is, what can be typed there, the document's frames, who
// refers to a frame, and the edits that rename one. Names in a document
// resolve as the verification run resolves them: from the document's
// directory, ignoring case, with the drive letters of WIN.INI.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "verifier/lsp/documents.h"
#include "verifier/lsp/markup_map.h"

namespace lsp {

struct Place {
  std::string path;                  // native
  std::uint32_t start = 0, end = 0;  // bytes of its text
};

struct CompletionEntry {
  std::string label;
  std::string detail;
  bool directory = false;
  bool frame = false;
  std::uint32_t replaceStart = 0, replaceEnd = 0;  // the bytes the entry replaces
};

struct SymbolEntry {
  std::string name;    // the label, or "#n" for a frame without one
  std::string detail;  // "frame n"
  std::uint32_t start = 0, end = 0, selectionStart = 0, selectionEnd = 0;
};

struct TextEditEntry {
  Place place;
  std::string newText;
};

struct RenameOutcome {
  bool refused = false;
  std::string error;  // why nothing can be renamed at all
  std::vector<TextEditEntry> edits;
  std::vector<Place> uneditable;            // hotspot texts, and sites of picture link files
  std::vector<std::string> uneditableWhat;  // a line for each, for the user
};

class Workspace {
 public:
  explicit Workspace(Documents& documents) : documents_(documents) {}
  void SetRoot(std::string root) { root_ = std::move(root); }
  const std::string& Root() const { return root_; }

  // The native path a name written in the document at docPath stands for.
  static std::string ResolveFrom(const std::string& docPath, const std::string& name);

  std::optional<Place> Definition(const std::string& path, std::uint32_t offset);
  std::string Hover(const std::string& path, std::uint32_t offset);
  std::vector<CompletionEntry> Complete(const std::string& path, std::uint32_t offset);
  std::vector<SymbolEntry> Symbols(const std::string& path);
  std::vector<Place> References(const std::string& path, std::uint32_t offset,
                                bool includeDeclaration);
  RenameOutcome Rename(const std::string& path, std::uint32_t offset, const std::string& newName);
  // The label range a rename at offset would change, or nullopt.
  std::optional<Place> RenameRange(const std::string& path, std::uint32_t offset);

  // The documents of the set: those the domain lists in the workspace
  // folder name, and the open ones.
  std::vector<std::string> SetDocuments();

 private:
  struct FrameTarget {
    std::string path;   // the document holding the frame
    std::string frame;  // a label or "#n"
  };
  std::optional<FrameTarget> TargetAt(const std::string& path, std::uint32_t offset,
                                      const MarkupMap& map);
  bool Load(const std::string& path, std::string* text, MarkupMap* map);

  Documents& documents_;
  std::string root_;
};

}  // namespace lsp
