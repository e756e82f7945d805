// The index file's stamp: it carries its IDE file's date and time, and a
// differing stamp means it must be rebuilt, unless it is read-only and newer.
#include <cstdio>

#include "platform/dialog.h"
#include "platform/files.h"
#include "verifier/frameindex/frameindex.h"
#include "verifier/frameindex/index_file.h"
#include "verifier/frameindex/load_stamps.h"

namespace frameindex {

namespace {

// 1 with the file's DOS date and time words, 0 when it cannot be opened or
// its stamp cannot be read. The file is closed either way. Within a load,
// a file the load opened already answers with what its handle showed.
int ReadStamp(const char* name, win::WORD* date, win::WORD* time) {
  if (LoadStampOf(name, date, time)) return 1;
  const win::HFILE file = win::OpenFile(name, win::OF_READ);
  if (file == win::HFILE_ERROR) return 0;
  const int ok = win::GetFileDateTime(file, date, time);
  win::_lclose(file);
  if (ok) NoteLoadStamp(name, *date, *time);
  return ok;
}

// Date word first, then time word, as unsigned numbers: chronological.
bool Later(win::WORD date, win::WORD time, win::WORD thanDate, win::WORD thanTime) {
  return date != thanDate ? date > thanDate : time > thanTime;
}

}  // namespace

// A stamp that cannot be read counts as stale: a rebuild is what finds out
// whether the index file can be made at all.
bool IndexFileIsStale(const char* ideName, const char* indexName) {
  win::WORD ideDate = 0, ideTime = 0, indexDate = 0, indexTime = 0;
  if (!ReadStamp(ideName, &ideDate, &ideTime) || !ReadStamp(indexName, &indexDate, &indexTime))
    return true;
  if (ideDate == indexDate && ideTime == indexTime) return false;
  const win::UINT attributes = win::GetFileAttributes(indexName);
  if (attributes == win::INVALID_FILE_ATTRIBUTES) return true;
  if (!(attributes & (win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_SYSTEM))) return true;
  return !Later(indexDate, indexTime, ideDate, ideTime);
}

// When the IDE file's stamp cannot be read the index file keeps the stamp
// of its writing (so a writable one is rebuilt at the next load), and the
// box shows the words as far as they were read (0 otherwise).
void SetTimeStamp(const char* ideName, const char* indexName) {
  IndexStamp stamp;
  if (!ReadIdeStamp(ideName, &stamp)) {
    ShowStampReadError(stamp);
    return;
  }
  const win::HFILE file = win::OpenFile(indexName, win::OF_READ);
  if (file == win::HFILE_ERROR) return;
  win::SetFileDateTime(file, stamp.date, stamp.time);
  win::_lclose(file);
  ForgetLoadStamp(indexName);
}

int ReadIdeStamp(const char* ideName, IndexStamp* stamp) {
  return ReadStamp(ideName, &stamp->date, &stamp->time);
}

void ShowStampReadError(const IndexStamp& stamp) {
  char text[48];
  std::snprintf(text, sizeof text, "fdate=%u  ftime=%u", static_cast<unsigned>(stamp.date),
                static_cast<unsigned>(stamp.time));
  win::MessageBox(nullptr, text, "SetTimeStamp getftime error", win::MB_OK);
}

}  // namespace frameindex
