// The open-file dialog.
#pragma once
#include <string>
#include <string_view>

namespace vcl {

class TOpenDialog {
public:
    std::string InitialDir;  // ANSI; empty leaves the folder to the dialog
    std::wstring Filter;     // "description|pattern|description|pattern..."
    std::string FileName;    // ANSI full path of the chosen file
    bool Execute();          // modal; true when the user confirmed a file
};

// The open-file dialog; on a confirm Path becomes the chosen file's full path.
bool SelectFile(std::string& path, std::wstring_view filterText);

}  // namespace vcl
