#include "app/Evidence.h"

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cwchar>

#include "app/Alert.h"
#include "app/WatchList.h"
#include "util/Digits.h"
#include "util/Handle.h"
#include "util/Strings.h"

namespace app {

namespace {

// Reasons the journal gives in place of a file name.
constexpr wchar_t kNoPicture[] = L"no picture: ";
constexpr wchar_t kNoWindow[] = L"no window";
constexpr wchar_t kNotShown[] = L"the window is not shown";
constexpr wchar_t kOffScreen[] = L"the window is off the screen";
constexpr wchar_t kCaptureFailed[] = L"the screen could not be copied";
constexpr wchar_t kNotPlainFolder[] = L"the folder is a link or not a folder";
constexpr wchar_t kFolderFull[] = L"the folder is full and its oldest pictures cannot be removed";

// Releases a COM object when it goes.
template <class T>
class Com {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com()
    {
        if (p_)
            p_->Release();
    }
    T** operator&() noexcept { return &p_; }
    T* operator->() const noexcept { return p_; }
    T* get() const noexcept { return p_; }

private:
    T* p_ = nullptr;
};

std::wstring ErrorText(HRESULT hr)
{
    if (HRESULT_FACILITY(hr) == FACILITY_WIN32)
        return SystemErrorText(HRESULT_CODE(hr));
    return L"error 0x" + util::Digits(static_cast<unsigned long>(hr), 8, 16);
}

// The picture: 24-bit rows, top row first, each padded to 4 bytes.
struct Pixels {
    SIZE Size{};
    std::vector<BYTE> Bits;
    UINT Stride() const { return static_cast<UINT>((Size.cx * 3 + 3) & ~3); }
};

// A copy of the screen where the window shows, shrunk to the bounds. Whatever covers the window
// is in it too: the screen is all that can be had without asking the window to draw itself.
bool CopyScreen(HWND window, Pixels& out, std::wstring& why)
{
    if (!window || !::IsWindow(window)) {
        why = kNoWindow;
        return false;
    }
    if (!::IsWindowVisible(window) || ::IsIconic(window)) {
        why = kNotShown;
        return false;
    }
    RECT rect{}, screen{};
    ::GetWindowRect(window, &rect);
    screen.left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    screen.top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    screen.right = screen.left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    screen.bottom = screen.top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    RECT shown{};
    if (!::IntersectRect(&shown, &rect, &screen)) {
        why = kOffScreen;
        return false;
    }
    const int width = shown.right - shown.left, height = shown.bottom - shown.top;
    out.Size = PictureSize(width, height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = out.Size.cx;
    info.bmiHeader.biHeight = -out.Size.cy;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const HDC screenDc = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screenDc);
    void* bits = nullptr;
    const util::GdiObject bitmap(::CreateDIBSection(screenDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    bool copied = false;
    if (memory && bitmap && bits) {
        const HGDIOBJ old = ::SelectObject(memory, bitmap.get());
        if (out.Size.cx == width && out.Size.cy == height) {
            copied = ::BitBlt(memory, 0, 0, width, height, screenDc, shown.left, shown.top, SRCCOPY | CAPTUREBLT);
        } else {
            ::SetStretchBltMode(memory, HALFTONE);
            ::SetBrushOrgEx(memory, 0, 0, nullptr);
            copied = ::StretchBlt(memory, 0, 0, out.Size.cx, out.Size.cy, screenDc, shown.left, shown.top, width,
                                  height, SRCCOPY | CAPTUREBLT);
        }
        ::GdiFlush();
        if (copied) {
            const BYTE* first = static_cast<const BYTE*>(bits);
            out.Bits.assign(first, first + static_cast<std::size_t>(out.Stride()) * out.Size.cy);
        }
        ::SelectObject(memory, old);
    }
    if (memory)
        ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screenDc);
    if (!copied)
        why = kCaptureFailed;
    return copied;
}

// The picture as PNG, through the imaging component, into a stream in memory.
HRESULT EncodePng(const Pixels& pixels, IStream* stream)
{
    Com<IWICImagingFactory> factory;
    HRESULT hr = ::CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(&factory));
    Com<IWICBitmapEncoder> encoder;
    if (SUCCEEDED(hr))
        hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    if (SUCCEEDED(hr))
        hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
    Com<IWICBitmapFrameEncode> frame;
    if (SUCCEEDED(hr))
        hr = encoder->CreateNewFrame(&frame, nullptr);
    if (SUCCEEDED(hr))
        hr = frame->Initialize(nullptr);
    if (SUCCEEDED(hr))
        hr = frame->SetSize(static_cast<UINT>(pixels.Size.cx), static_cast<UINT>(pixels.Size.cy));
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (SUCCEEDED(hr))
        hr = frame->SetPixelFormat(&format);
    if (SUCCEEDED(hr) && !::IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
        hr = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    if (SUCCEEDED(hr))
        hr = frame->WritePixels(static_cast<UINT>(pixels.Size.cy), pixels.Stride(), static_cast<UINT>(pixels.Bits.size()),
                                const_cast<BYTE*>(pixels.Bits.data()));
    if (SUCCEEDED(hr))
        hr = frame->Commit();
    if (SUCCEEDED(hr))
        hr = encoder->Commit();
    return hr;
}

// Writes the bytes as a new file; false with the system's reason. A file cut short goes again.
bool WriteNewFile(const std::wstring& path, const BYTE* bytes, DWORD size, std::wstring& why)
{
    const util::FileHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        why = SystemErrorText(::GetLastError());
        return false;
    }
    DWORD written = 0;
    if (::WriteFile(file.get(), bytes, size, &written, nullptr) && written == size)
        return true;
    why = SystemErrorText(::GetLastError());
    return false;
}

// The picture as PNG bytes; false with the reason.
bool PngBytes(const Pixels& pixels, std::vector<BYTE>& out, std::wstring& why)
{
    // The imaging component wants COM on this thread; it may be there already, in any model.
    const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool encoded = false;
    {
        Com<IStream> stream;
        HRESULT hr = ::CreateStreamOnHGlobal(nullptr, TRUE, &stream);
        if (SUCCEEDED(hr))
            hr = EncodePng(pixels, stream.get());
        HGLOBAL memory = nullptr;
        if (SUCCEEDED(hr))
            hr = ::GetHGlobalFromStream(stream.get(), &memory);
        STATSTG stat{};
        if (SUCCEEDED(hr))
            hr = stream->Stat(&stat, STATFLAG_NONAME);
        if (FAILED(hr)) {
            why = ErrorText(hr);
        } else if (const BYTE* bytes = static_cast<const BYTE*>(::GlobalLock(memory))) {
            out.assign(bytes, bytes + stat.cbSize.QuadPart);
            ::GlobalUnlock(memory);
            encoded = true;
        } else {
            why = SystemErrorText(::GetLastError());
        }
    }
    if (SUCCEEDED(init))
        ::CoUninitialize();
    return encoded;
}

std::uint64_t Ticks(const FILETIME& t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// Makes room for a picture of adding bytes: the oldest pictures this program wrote go, so that
// with it the folder stays within its bounds. False when one of them cannot be removed: the
// folder would grow past its bounds.
bool MakeRoom(const std::wstring& folder, std::uint64_t adding)
{
    std::vector<PictureFile> files;
    WIN32_FIND_DATAW found{};
    // Every name, filtered here: a pattern would match short names too ("x.pngold" as X~1.PNG).
    if (const util::FindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &found)); find) {
        do {
            if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
                IsEvidenceName(found.cFileName))
                files.push_back({found.cFileName,
                                 (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                                 Ticks(found.ftLastWriteTime)});
        } while (::FindNextFileW(find.get(), &found));
    }
    if (adding > kEvidenceMaxBytes)
        return false;
    bool removed = true;
    for (const std::size_t i : PicturesToRemove(files, kEvidenceMaxPictures - 1, kEvidenceMaxBytes - adding))
        removed = ::DeleteFileW((folder + L"\\" + files[i].Name).c_str()) && removed;
    return removed;
}

}  // namespace

std::wstring EvidenceFolderOf(const std::wstring& listFile)
{
    // Named after the list file as the journal is: "VoktaCheck.ini" gives "VoktaCheck-evidence".
    const std::wstring journal = JournalFileOf(listFile);
    return journal.substr(0, journal.size() - 4) + kEvidenceFolderEnd;
}

std::wstring EvidenceName(const SYSTEMTIME& time, std::wstring_view programPath, JournalEvent event)
{
    std::wstring program(programPath);
    program.erase(0, program.find_last_of(L"\\/") + 1);
    if (program.size() > 4 && _wcsicmp(program.c_str() + program.size() - 4, L".exe") == 0)
        program.resize(program.size() - 4);
    using util::Digits;
    const std::wstring stamp = Digits(time.wYear, 4) + L'-' + Digits(time.wMonth, 2) + L'-' + Digits(time.wDay, 2) +
                               L'_' + Digits(time.wHour, 2) + L'-' + Digits(time.wMinute, 2) + L'-' +
                               Digits(time.wSecond, 2) + L'_';
    return stamp + program + L"_" + util::FromUtf8(event.Word()) + L".png";
}

bool IsEvidenceName(std::wstring_view name)
{
    // "YYYY-MM-DD_HH-MM-SS_" program "_" event, "_N" for a second picture in a second, ".png".
    constexpr std::wstring_view stamp = L"0000-00-00_00-00-00_";
    if (name.size() < stamp.size() + 6 || !name.ends_with(L".png"))
        return false;
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        const bool digit = name[i] >= L'0' && name[i] <= L'9';
        if (stamp[i] == L'0' ? !digit : name[i] != stamp[i])
            return false;
    }
    std::wstring_view rest = name.substr(stamp.size(), name.size() - stamp.size() - 4);
    if (const std::size_t last = rest.find_last_of(L'_'); last != std::wstring_view::npos && last + 1 < rest.size() &&
        rest.find_first_not_of(L"0123456789", last + 1) == std::wstring_view::npos)
        rest = rest.substr(0, last);
    for (const JournalEventWord& e : kJournalEvents) {
        const std::wstring word = L"_" + std::wstring(e.Word.begin(), e.Word.end());
        if (e.BeginsRestart && rest.size() > word.size() && rest.ends_with(word))
            return true;
    }
    return false;
}

bool PlainFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

SIZE PictureSize(int width, int height, int maxSide)

{
    const int longSide = std::max(width, height);
    if (longSide <= maxSide)
        return {width, height};
    const auto shrink = [&](int side) {
        return std::max(1, static_cast<int>((static_cast<std::int64_t>(side) * maxSide + longSide / 2) / longSide));
    };
    return {shrink(width), shrink(height)};
}

std::vector<std::size_t> PicturesToRemove(const std::vector<PictureFile>& files, std::size_t maxCount,
                                          std::uint64_t maxBytes)
{
    std::vector<std::size_t> order(files.size());
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        order[i] = i;
        bytes += files[i].Bytes;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return files[a].Written != files[b].Written ? files[a].Written < files[b].Written : files[a].Name < files[b].Name;
    });
    std::size_t remove = 0, count = files.size();
    while (remove < order.size() && (count > maxCount || bytes > maxBytes)) {
        bytes -= files[order[remove++]].Bytes;
        --count;
    }
    order.resize(remove);
    return order;
}

std::wstring SaveEvidence(HWND window, const std::wstring& folder, const std::wstring& name)
{
    Pixels pixels;
    std::wstring why;
    if (!CopyScreen(window, pixels, why))
        return kNoPicture + why;
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return kNoPicture + SystemErrorText(::GetLastError());
    // A link planted in its place would have pictures written, and old ones removed, elsewhere.
    if (!PlainFolder(folder))
        return kNoPicture + std::wstring(kNotPlainFolder);
    std::vector<BYTE> png;
    if (!PngBytes(pixels, png, why))
        return kNoPicture + why;
    if (!MakeRoom(folder, png.size()))
        return kNoPicture + std::wstring(kFolderFull);
    // Two restarts of one program in one second would share a name: the second gets a number.
    std::wstring file = name;
    for (int n = 2; ::GetFileAttributesW((folder + L"\\" + file).c_str()) != INVALID_FILE_ATTRIBUTES && n < 100; ++n)
        file = name.substr(0, name.size() - 4) + L"_" + util::Digits(n) + L".png";
    const std::wstring path = folder + L"\\" + file;
    if (!WriteNewFile(path, png.data(), static_cast<DWORD>(png.size()), why)) {
        ::DeleteFileW(path.c_str());
        return kNoPicture + why;
    }
    return file;
}

}  // namespace app
