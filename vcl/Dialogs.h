// The open-file dialog.
#pragma once
#include <string>
#include <string_view>

namespace vcl {

// The open-file dialog, opening in path's folder (empty leaves the folder to the dialog);
// filterText is "description|pattern|description|pattern...". On a confirm path becomes the
// chosen file's full path.
bool SelectFile(std::wstring& path, std::wstring_view filterText);

}  // namespace vcl
