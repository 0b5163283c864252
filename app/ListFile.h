// Reading and writing the watch list file; the form's LoadSaveList goes through these.
#pragma once
#include <string>
#include <vector>

#include "app/WatchList.h"

namespace app {

// The list section's rows as the file holds them, from Item001 up to the first key that is
// missing or empty; fields are not cleaned and no row is refused here (see RowsToLoad).
std::vector<WatchEntry> ReadListFile(const std::string& fileName);

// Replaces the list section of fileName with rows, keeping its other sections. The new file
// takes the old one's place in one step; where the folder takes no temp file, the file is
// written in place. Temp files an earlier save of this list left behind are removed. Throws
// vcl::EIniFileException "Unable to write to <fileName>" when the list cannot be written.
void SaveListFile(const std::string& fileName, const std::vector<WatchEntry>& rows);

}  // namespace app
