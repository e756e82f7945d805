// The stamps the files of a load showed when the load itself opened them.
#pragma once
#include "platform/types.h"

namespace frameindex {

// A load asks for its IDE file's and its index file's stamps twice and
// more (is the index stale, may the document be kept), and each question
// used to open the file again. While a load runs, a file the load opened
// for reading keeps the stamp its open handle showed; the questions of the
// same load about the same name are answered from it, until a box or a
// file dialog is shown (the user may change files while one is up). Setting
// an index file's stamp forgets that file's, and the end of the load all:
// outside a load every question opens the file as before.
class LoadStamps {
 public:
  LoadStamps();
  ~LoadStamps();
  LoadStamps(const LoadStamps&) = delete;
  LoadStamps& operator=(const LoadStamps&) = delete;
};

// Notes the stamp a handle open for reading under name showed, when a load
// runs.
void NoteLoadStamp(const char* name, win::WORD date, win::WORD time);
// True with the stamp noted for name in the load that runs.
bool LoadStampOf(const char* name, win::WORD* date, win::WORD* time);
void ForgetLoadStamp(const char* name);
void ForgetLoadStamps();

}  // namespace frameindex
