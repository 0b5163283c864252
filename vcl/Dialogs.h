// The open-file dialog.
#pragma once
#include <string>

namespace vcl {

class TOpenDialog {
public:
    std::string InitialDir;  // ANSI; empty leaves the folder to the dialog
    std::wstring Filter;     // "description|pattern|description|pattern..."
    std::string FileName;    // ANSI full path of the chosen file
    bool Execute();          // modal; true when the user confirmed a file
};

}  // namespace vcl
