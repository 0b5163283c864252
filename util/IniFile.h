// An INI file over the Windows profile functions, as the list file needs it.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace util {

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
