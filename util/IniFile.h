// An INI file over the Windows profile functions (their wide forms), as the list file needs it.
// Names and lines are UTF-8; the file itself is ANSI or UTF-16 as the profile functions find it.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// How a text file is spelled on the disk: in the ANSI code page, or in UTF-16 LE or UTF-8 after
// the byte-order mark that says so.
enum class FileForm { Ansi, Utf16, Utf8 };

// The form of a file from its first bytes; a missing or empty file is an ANSI one.
FileForm FormOfFile(const std::string& fileName);
// Whether every character of text is spelled in the ANSI code page as it is: a character the
// code page lacks, or has only a look-alike of ("best fit"), is not.
bool SpelledInAnsi(std::string_view text);
// Writes into the file to (which must exist, empty) the whole text of from, read in its form,
// as UTF-16 LE after the byte-order mark: the form the profile functions read and write in full.
// A from that is not there is an empty text. False when from cannot be read whole or to cannot
// be written.
bool CopyAsUtf16(const std::string& from, const std::string& to);

class IniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    explicit IniFile(std::string fileName) : fileName_(std::move(fileName)) {}
    ~IniFile();  // flushes the profile cache once more
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::string& FileName() const noexcept { return fileName_; }
    // The section's lines as the profile functions give them ("key=value"), in one read.
    std::vector<std::string> ReadSectionValues(std::string_view section) const;
    void EraseSection(std::string_view section);
    // Replaces the whole section with these "key=value" lines in one write.
    void WriteSection(std::string_view section, const std::vector<std::string>& lines);
    void UpdateFile();

private:
    [[noreturn]] void WriteError() const;
    std::string fileName_;
};

}  // namespace util
