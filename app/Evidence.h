// Evidence: before a restart, a picture of the window the decision was made on, saved as PNG in a
// folder beside the journal, so that whoever comes later sees what the screen showed. The picture
// is a copy of the screen where the window shows: nothing is asked of the window itself, so a
// hung program cannot hold the restart. The folder keeps the newest pictures within bounds.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/Journal.h"

namespace app {

// The folder's name after the list file's base name ("VoktaCheck-evidence").
inline constexpr wchar_t kEvidenceFolderEnd[] = L"-evidence";
inline constexpr std::size_t kEvidenceMaxPictures = 200;
inline constexpr std::uint64_t kEvidenceMaxBytes = 50ULL * 1024 * 1024;
// The long side of a picture at most, so that a huge window makes no huge file.
inline constexpr int kEvidenceMaxSide = 4096;

// The folder beside the list file and its journal.
std::wstring EvidenceFolderOf(const std::wstring& listFile);
// "2026-12-15_03-12-00_server_crashed.png": time, the program's file name without ".exe", event.
std::wstring EvidenceName(const SYSTEMTIME& time, std::wstring_view programPath, JournalEvent event);
// Whether a file's name is one EvidenceName makes (with "_N" for a second picture in a second):
// only those are ever removed from the folder.
bool IsEvidenceName(std::wstring_view name);
// Whether path is a folder itself: not a junction or a link to another.
bool PlainFolder(const std::wstring& path);
// A picture's size for a window of width x height: the window's own, or shrunk to maxSide on its
// long side, shape kept.
SIZE PictureSize(int width, int height, int maxSide = kEvidenceMaxSide);

struct PictureFile {
    std::wstring Name;
    std::uint64_t Bytes = 0;
    std::uint64_t Written = 0;  // last write, as FILETIME ticks
};
// The indices of files to remove, oldest first (by last write, then name), so that at most
// maxCount remain and they hold at most maxBytes together.
std::vector<std::size_t> PicturesToRemove(const std::vector<PictureFile>& files, std::size_t maxCount,
                                          std::uint64_t maxBytes);

// Takes the picture of window and saves it as folder\name (the folder is made when missing; one
// that is a link is not used), after removing the oldest pictures (by name, only those this
// program writes) so that with it the folder holds at most kEvidenceMaxPictures and
// kEvidenceMaxBytes; where they cannot be removed, no picture is added. The file's name, or
// "no picture: <reason>".
std::wstring SaveEvidence(HWND window, const std::wstring& folder, const std::wstring& name);

}  // namespace app
