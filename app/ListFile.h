// Reading and writing the watch list file; the watch list (WatchRows) loads and saves through these.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "app/WatchList.h"

namespace app {

// The list section's lines as the file holds them, in its order, every key (a gap in the
// numbering or an empty value ends nothing); no row is refused here (see SplitListLines). Error
// is the system's error when the file is there but could not be read (held by another program,
// access denied, an I/O error); a file that is not there is an empty list.
struct ListFileRead {
    std::vector<ListLine> Lines;
    DWORD Error = 0;
};
ListFileRead ReadListFile(const std::wstring& fileName);
// The same, tried again while the file cannot be read, for up to patienceMs: another program
// (a backup, a virus scanner) may hold it for a moment.
ListFileRead ReadListFilePatiently(const std::wstring& fileName, DWORD patienceMs);
// How long the start waits for a list it cannot read.
inline constexpr DWORD kListReadPatienceMs = 5000;

// Replaces the list section of fileName with rows and then the kept lines (see ListSectionLines),
// keeping its other sections. The new file takes the old one's place in one step; where the
// folder takes no temp file, the file is written in place. Temp files an earlier save of this
// list left behind are removed. The file keeps its form: ANSI while the code page spells every
// line exactly, else UTF-16 LE with a byte-order mark, as a UTF-16 or UTF-8 file is written.
// True when this save turned the file into UTF-16. Throws util::IniWriteError "Unable to write
// to <fileName>" when the list cannot be written, or not in a form that spells every row.
bool SaveListFile(const std::wstring& fileName, const std::vector<WatchEntry>& rows,
                  const std::vector<ListLine>& kept = {});

}  // namespace app
