#include "util/IniFile.h"

#include <windows.h>

#include "util/Handle.h"
#include "util/Strings.h"

namespace util {

namespace {

constexpr char kUtf16Mark[] = "\xFF\xFE";
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

std::string ReadBytes(const std::wstring& fileName, DWORD most, bool& ok)
{
    std::string bytes;
    ok = false;
    const FileHandle file(CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        // No file is an empty one.
        ok = GetLastError() == ERROR_FILE_NOT_FOUND;
        return bytes;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > 64 * 1024 * 1024)
        return bytes;
    bytes.resize(static_cast<size_t>(size.QuadPart < most ? size.QuadPart : most));
    DWORD read = 0;
    ok = bytes.empty() || (ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                           read == bytes.size());
    return bytes;
}

// The text of a file of this form as UTF-16, or nothing when its bytes do not spell one.
bool DecodeFile(const std::string& bytes, FileForm form, std::wstring& text)
{
    std::string_view body(bytes);
    UINT codePage = CP_ACP;
    if (form == FileForm::Utf16) {
        body.remove_prefix(2);
        if (body.size() % 2 != 0)
            return false;
        text.assign(body.size() / 2, L'\0');
        if (!body.empty())
            CopyMemory(text.data(), body.data(), body.size());
        return true;
    }
    if (form == FileForm::Utf8) {
        body.remove_prefix(3);
        codePage = CP_UTF8;
    }
    text.clear();
    if (body.empty())
        return true;
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, body.data(), static_cast<int>(body.size()), nullptr, 0);
    if (n <= 0)
        return false;
    text.resize(static_cast<size_t>(n));
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, body.data(), static_cast<int>(body.size()), text.data(), n);
    return true;
}

// The form a file's first bytes say it is in.
FileForm FormOfBytes(std::string_view bytes)
{
    if (bytes.starts_with(kUtf16Mark))
        return FileForm::Utf16;
    if (bytes.starts_with(kUtf8Mark))
        return FileForm::Utf8;
    return FileForm::Ansi;
}

}  // namespace

FileForm FormOfFile(const std::wstring& fileName)
{
    bool ok = false;
    return FormOfBytes(ReadBytes(fileName, 3, ok));
}

bool SpelledInAnsi(std::wstring_view wide)
{
    const int length = static_cast<int>(wide.size());
    // At most two bytes a character in any ANSI code page.
    std::string ansi(wide.size() * 2 + 1, '\0');
    BOOL defaulted = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, ansi.data(),
                                      static_cast<int>(ansi.size()), nullptr, &defaulted);
    // And back: only a spelling that reads as the same characters counts.
    std::wstring back(wide.size() + 1, L'\0');
    return length == 0 || (!defaulted && n > 0 &&
                           MultiByteToWideChar(CP_ACP, 0, ansi.data(), n, back.data(), length + 1) == length &&
                           back.compare(0, wide.size(), wide) == 0);
}

bool CopyAsUtf16(const std::wstring& from, const std::wstring& to)
{
    bool ok = false;
    const std::string bytes = ReadBytes(from, MAXDWORD, ok);
    std::wstring text;
    if (!ok || !DecodeFile(bytes, FormOfBytes(bytes), text))
        return false;
    const FileHandle file(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    return file && WriteFile(file.get(), kUtf16Mark, 2, &written, nullptr) && written == 2 &&
           (size == 0 || (WriteFile(file.get(), text.data(), size, &written, nullptr) && written == size));
}

IniFile::~IniFile() { WritePrivateProfileStringW(nullptr, nullptr, nullptr, fileName_.c_str()); }

std::vector<std::wstring> IniFile::ReadSectionValues(std::wstring_view section) const
{
    const std::wstring name(section);
    std::wstring file = fileName_;
    // The profile functions of Windows take a UTF-8 file for an ANSI one: such a file is read
    // from a UTF-16 copy of it.
    struct Copy {
        std::wstring name;
        ~Copy()
        {
            if (!name.empty())
                DeleteFileW(name.c_str());
        }
    } copy;
    if (FormOfFile(fileName_) == FileForm::Utf8) {
        wchar_t folder[MAX_PATH + 1] = {}, temp[MAX_PATH + 1] = {};
        if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"vk", 0, temp) == 0)
            return {};
        copy.name = temp;
        if (!CopyAsUtf16(fileName_, copy.name))
            return {};
        file = copy.name;
    }
    std::wstring buffer(64 * 1024, L'\0');
    DWORD n;
    // A buffer too small is filled to its size less two.
    while ((n = GetPrivateProfileSectionW(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                          file.c_str())) == buffer.size() - 2)
        buffer.resize(buffer.size() * 2);
    std::vector<std::wstring> lines;
    for (size_t at = 0; at < n;) {
        size_t end = buffer.find(L'\0', at);
        lines.push_back(buffer.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

void IniFile::EraseSection(std::wstring_view section)
{
    if (!WritePrivateProfileStringW(std::wstring(section).c_str(), nullptr, nullptr, fileName_.c_str()))
        WriteError();
}

void IniFile::WriteSection(std::wstring_view section, const std::vector<std::wstring>& lines)
{
    std::wstring block;
    for (const std::wstring& line : lines) {
        block += line;
        block += L'\0';
    }
    block += L'\0';
    if (!WritePrivateProfileSectionW(std::wstring(section).c_str(), block.c_str(), fileName_.c_str()))
        WriteError();
}

void IniFile::UpdateFile()
{
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, fileName_.c_str());
}

void IniFile::WriteError() const { throw IniWriteError("Unable to write to " + Utf8(fileName_)); }

}  // namespace util
