#include "util/IniFile.h"

#include <windows.h>

namespace util {

IniFile::~IniFile() { WritePrivateProfileStringA(nullptr, nullptr, nullptr, fileName_.c_str()); }

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const
{
    const std::string name(section);
    std::string buffer(64 * 1024, '\0');
    DWORD n;
    // A buffer too small is filled to its size less two.
    while ((n = GetPrivateProfileSectionA(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                          fileName_.c_str())) == buffer.size() - 2)
        buffer.resize(buffer.size() * 2);
    std::vector<std::string> lines;
    for (size_t at = 0; at < n;) {
        size_t end = buffer.find('\0', at);
        lines.emplace_back(buffer, at, end - at);
        at = end + 1;
    }
    return lines;
}

void IniFile::EraseSection(std::string_view section)
{
    if (!WritePrivateProfileStringA(std::string(section).c_str(), nullptr, nullptr, fileName_.c_str()))
        WriteError();
}

void IniFile::WriteSection(std::string_view section, const std::vector<std::string>& lines)
{
    std::string block;
    for (const std::string& line : lines) {
        block += line;
        block += '\0';
    }
    block += '\0';
    if (!WritePrivateProfileSectionA(std::string(section).c_str(), block.c_str(), fileName_.c_str()))
        WriteError();
}

void IniFile::UpdateFile()
{
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, fileName_.c_str());
}

void IniFile::WriteError() const { throw IniWriteError("Unable to write to " + fileName_); }

}  // namespace util
