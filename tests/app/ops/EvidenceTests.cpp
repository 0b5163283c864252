// The pictures taken before restarts: what the screen showed of a real window, responding or
// hung, read back through the imaging component; the folder's bounds; the journal's column.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <set>
#include <string>
#include <vector>

#include "app/Evidence.h"
#include "tests/app/engine/EngineSupport.h"
#include "util/Strings.h"

namespace {

using namespace vktest;

// A PNG read back: its size and its pixels as 32-bit BGRA.
struct Decoded {
    UINT width = 0, height = 0;
    std::vector<UINT32> pixels;
    // Counts distinct pixel values. A picture of one flat colour gives 1, which is how the tests
    // tell a real copy of a window from a blank one.
    std::size_t Colours() const { return std::set<UINT32>(pixels.begin(), pixels.end()).size(); }
};

// Takes the pointer by reference to clear it, and accepts null, so the caller can release every
// interface whatever step it failed at.
template <class T>
void Release(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

// Each step runs only while hr holds success, so the first failure skips the rest and falls
// through to the releases. out is complete only when the result is true; a late failure can leave
// its size set without valid pixels.
bool DecodePng(const std::wstring& path, Decoded& out)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IWICImagingFactory* factory = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr))
        hr = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                &decoder);
    // The decoder is chosen by the file's content, not by its name, so another format saved as
    // .png would decode as well; this check turns it away.
    GUID container{};
    if (SUCCEEDED(hr))
        hr = decoder->GetContainerFormat(&container);
    if (SUCCEEDED(hr) && !IsEqualGUID(container, GUID_ContainerFormatPng))
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        hr = decoder->GetFrame(0, &frame);
    if (SUCCEEDED(hr))
        hr = frame->GetSize(&out.width, &out.height);
    if (SUCCEEDED(hr))
        hr = factory->CreateFormatConverter(&converter);
    // Whatever pixel format the PNG holds, the converter delivers 4 bytes per pixel, which the
    // buffer and the row length below rely on.
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom);
    if (SUCCEEDED(hr)) {
        // One 32-bit value per pixel with no padding between rows: 150 by 100 needs 15000 values,
        // rows of 600 bytes and a buffer of 60000 bytes.
        out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
        hr = converter->CopyPixels(nullptr, out.width * 4, static_cast<UINT>(out.pixels.size() * 4),
                                   reinterpret_cast<BYTE*>(out.pixels.data()));
    }
    // All interfaces must be released before CoUninitialize, which may unload the component they
    // belong to.
    Release(converter);
    Release(frame);
    Release(decoder);
    Release(factory);
    CoUninitialize();
    return SUCCEEDED(hr);
}

SIZE WindowSize(HWND window)
{
    // The rectangle includes the frame and title bar, and its right and bottom edges lie just
    // outside the window, so the plain differences are the size.
    RECT r{};
    GetWindowRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

// Sets a file's size and its last write time (minutes after a fixed day).
void MakeFile(const std::string& path, std::uint64_t bytes, int minute)
{
    util::FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file);
    LARGE_INTEGER size;
    size.QuadPart = static_cast<LONGLONG>(bytes);
    // Moving the pointer and setting the end there gives the file its length without writing any
    // data, which keeps the 30 MiB cases cheap.
    SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN);
    SetEndOfFile(file.get());
    SYSTEMTIME t = At(0, 0, 0);
    FILETIME ft{};
    SystemTimeToFileTime(&t, &ft);
    // A FILETIME counts units of 100 nanoseconds in two 32-bit halves; joined into one 64-bit
    // number it can be added to.
    ULARGE_INTEGER ticks{{ft.dwLowDateTime, ft.dwHighDateTime}};
    // One minute is 60 * 10000000 = 600000000 units. A minute of -1 becomes a huge unsigned
    // number, but the sum wraps around and ends exactly one minute before the fixed time.
    ticks.QuadPart += static_cast<std::uint64_t>(minute) * 60 * 10000000;
    ft = {ticks.LowPart, ticks.HighPart};
    // Comes after the size is set, because changing the file can move its write time.
    SetFileTime(file.get(), nullptr, nullptr, &ft);
}

// A window as the screen shows it, whether it answers or not (a hung one would hold any message):
// the picture has the window's size, or the part of it on the screen, and is no flat colour.
TEST(Evidence, APictureIsTheWindowAsTheScreenShowsIt)
{
    const int screenWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN), screenHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const struct {
        const char* name;
        bool hung;
        bool partlyOffScreen;
    } cases[] = {
        {"responding", false, false},
        {"hung", true, false},
        {"partly off the screen", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options{"--window", "Shown", "--child", "Static", "Runtime Error 217", "--child",
                                         "Button", "OK"};
        if (c.hung)
            options.push_back("--hang");
        // Started hidden, so that the window is first moved to the corner and only then shown
        // there.
        if (c.partlyOffScreen)
            options.push_back("--hidden");
        Fixture fx(options);
        ASSERT_TRUE(fx.Ready());
        const HWND window = fx.Window("Shown");
        ASSERT_NE(window, nullptr);
        // Measured through the window manager, which needs no answer from the window, so it works
        // for the hung one too.
        SIZE expected = WindowSize(window);
        if (c.partlyOffScreen) {
            // The top left corner goes 150 pixels from the right edge and 100 from the bottom. The
            // rest of the window hangs outside, so the picture must be 150 by 100, not the
            // window's full size.
            SetWindowPos(window, HWND_TOP, screenWidth - 150, screenHeight - 100, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
            ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(window) != FALSE; }));
            expected = {150, 100};
        }
        // Proves that the window really hangs before its picture is taken; otherwise the case
        // would only repeat the responding one. A return of 0 means that no answer came.
        if (c.hung) {
            DWORD_PTR answer = 0;
            ASSERT_FALSE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 500, &answer)) << "it answers";
        }
        TempDir dir;
        const std::wstring folder = util::FromUtf8(dir.File("pictures"));

        const std::wstring saved = app::SaveEvidence(window, folder, L"shown.png");

        ASSERT_EQ(saved, L"shown.png");
        Decoded picture;
        ASSERT_TRUE(DecodePng(folder + L"\\shown.png", picture));
        EXPECT_EQ(static_cast<LONG>(picture.width), expected.cx);
        EXPECT_EQ(static_cast<LONG>(picture.height), expected.cy);
        EXPECT_GT(picture.Colours(), 2u) << "one flat colour: the window was not copied";
    }
}

TEST(Evidence, APictureIsBoundedOnItsLongSide)
{
    // The long side is held to 4096 and the other follows in proportion, rounded to the nearest
    // pixel: 8000x100 gives 100 * 4096 / 8000 = 51.2, so 51, and 100x9000 gives 45.5, so 46. A
    // side never falls to 0: 20000x1 would give 0.2 and is kept at 1. A side of exactly 4096 is
    // left alone.
    const struct {
        int width, height;
        LONG cx, cy;
    } cases[] = {
        {400, 300, 400, 300}, {4096, 10, 4096, 10}, {8000, 8000, 4096, 4096},
        {8000, 100, 4096, 51}, {100, 9000, 46, 4096}, {20000, 1, 4096, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const SIZE s = app::PictureSize(c.width, c.height);
        EXPECT_EQ(s.cx, c.cx);
        EXPECT_EQ(s.cy, c.cy);
    }
}

// What cannot be pictured, or saved, says why; the journal gives that in place of a name.
TEST(Evidence, APictureThatCannotBeTakenOrSavedSaysWhy)
{
    Fixture shown({"--window", "Shown", "--child", "Static", "text"});
    Fixture hidden({"--window", "Hidden", "--child", "Static", "text", "--hidden"});
    ASSERT_TRUE(shown.Ready() && hidden.Ready());
    TempDir dir;
    // A file stands where the folder should be.
    ASSERT_TRUE(WriteFileBytes(dir.File("blocked"), "x"));
    // The result is compared as a beginning only. The last two cases end in a reason that is not
    // fixed here, so just the common prefix is given.
    const struct {
        const char* name;
        HWND window;
        std::string folder;
        std::wstring result;
    } cases[] = {
        {"no window", nullptr, dir.File("pictures"), L"no picture: no window"},
        {"a hidden window", hidden.Window("Hidden"), dir.File("pictures"), L"no picture: the window is not shown"},
        {"a folder that cannot be made", shown.Window("Shown"), dir.File("blocked"), L"no picture: "},
        {"a folder below a file", shown.Window("Shown"), dir.File("blocked\\pictures"), L"no picture: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring saved = app::SaveEvidence(c.window, util::FromUtf8(c.folder), L"x.png");
        EXPECT_EQ(saved.substr(0, c.result.size()), c.result) << util::Utf8(saved);
        // The prefix "no picture: " is 12 characters long, so anything longer carries a reason
        // after it.
        EXPECT_GT(saved.size(), 12u) << "a reason follows";
    }
}

TEST(Evidence, TheOldestPicturesGoFirstPastTheCountOrTheBytes)
{
    using Files = std::vector<app::PictureFile>;
    // Each file is a name, its bytes and its time; removed holds positions in the given list, not
    // names. In "both", four files of 53 bytes face limits of 3 and 10: dropping position 0 leaves
    // three files but 52 bytes, so position 1 goes too and 2 bytes remain. Reaching a limit
    // exactly, as in "within both", removes nothing.
    const struct {
        const char* name;
        Files files;
        std::size_t maxCount;
        std::uint64_t maxBytes;
        std::vector<std::size_t> removed;
    } cases[] = {
        {"within both", {{L"a", 10, 1}, {L"b", 10, 2}}, 2, 20, {}},
        {"one too many", {{L"b", 10, 2}, {L"a", 10, 1}, {L"c", 10, 3}}, 2, 100, {1}},
        {"too many bytes", {{L"a", 30, 1}, {L"b", 30, 2}, {L"c", 5, 3}}, 10, 40, {0}},
        {"both", {{L"a", 1, 1}, {L"b", 50, 2}, {L"c", 1, 3}, {L"d", 1, 4}}, 3, 10, {0, 1}},
        {"same time: by name", {{L"b", 1, 5}, {L"a", 1, 5}}, 1, 100, {1}},
        {"one picture past the bytes goes too", {{L"a", 60, 1}}, 10, 50, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are given unsorted in places: in "one too many" the oldest file, a, stands
        // second, so position 1 is expected.
        EXPECT_EQ(app::PicturesToRemove(c.files, c.maxCount, c.maxBytes), c.removed);
    }
}

// The name of the i-th old picture, as the writer makes them.
std::string OldPicture(int i) { return util::Utf8(app::EvidenceName(At(0, static_cast<WORD>(i / 60), static_cast<WORD>(i % 60)), L"C:\\s.exe", "restart")); }

TEST(Evidence, OnlyTheNamesTheWriterMakesArePictures)
{
    // A picture's name is a date and time, a program part that is not empty, the word of an event
    // that takes pictures, perhaps a number such as _2, and .png in small letters. The program
    // part may hold underscores itself, as my_server does. The word started has the right shape
    // but takes no picture, so that name is refused.
    const struct {
        std::wstring name;
        bool picture;
    } cases[] = {
        {app::EvidenceName(At(3, 12, 0), L"C:\\Server\\server.exe", "crashed"), true},
        {L"2026-12-15_03-12-00_server_restart_2.png", true},
        {L"2026-12-15_03-12-00_my_server_not-responding.png", true},
        {L"2026-12-15_03-12-00_server_started.png", false},
        {L"2026-12-15_03-12-00__restart.png", false},
        {L"2026-12-15_03-12-00_server_restart.pngold", false},
        {L"2026-12-15_03-12-00_server_restart.PNG", false},
        {L"x.png", false},
        {L"old-000.png", false},
        {L"2026-12-1x_03-12-00_server_restart.png", false},
        {L"holiday_restart.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(util::Utf8(c.name));
        EXPECT_EQ(app::IsEvidenceName(c.name), c.picture);
    }
}

// The real folder with the real bounds: 200 pictures, 50 MiB. Only the writer's pictures are
// removed; other files stay, whatever their names. Pictures that cannot be removed stop new ones.
TEST(Evidence, TheFolderKeeps200PicturesAndAtMost50MiB)
{
    Fixture shown({"--window", "Shown", "--child", "Static", "text"});
    ASSERT_TRUE(shown.Ready());
    // The bounds include the picture about to be written: with 200 there one must go first, with
    // 199 none. Two files of 30 MiB make 60, and removing the older leaves 30, which is under 50.
    // When nothing can be removed, 199 still leaves room for one and 200 does not.
    const struct {
        const char* name;
        int oldFiles;
        std::uint64_t bytesEach;
        bool held;  // the old pictures are held open, so they cannot be removed
        std::vector<std::string> gone;
        bool saved;
    } cases[] = {
        {"200 already", 200, 1, false, {OldPicture(0)}, true},
        {"199 already", 199, 1, false, {}, true},
        {"60 MiB already", 2, 30u << 20, false, {OldPicture(0)}, true},
        {"200 that cannot be removed", 200, 1, true, {}, false},
        {"199 that cannot be removed", 199, 1, true, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.File("pictures");
        CreateDirectoryA(folder.c_str(), nullptr);
        // Picture i gets minute i as its write time, so OldPicture(0) is the oldest and the first
        // that should go.
        for (int i = 0; i < c.oldFiles; ++i)
            MakeFile(folder + "\\" + OldPicture(i), c.bytesEach, i);
        // Older than every picture, and .png to a pattern: never the writer's.
        for (const char* other : {"notes.txt", "x.png", "x.pngold", "old-000.png"})
            MakeFile(folder + "\\" + other, 1, -1);
        // Opened without FILE_SHARE_DELETE, so deleting these files fails while the handles live.
        // The vector lasts to the end of the round and is destroyed before the temporary folder,
        // which can then be cleared.
        std::vector<util::FileHandle> held;
        for (int i = 0; c.held && i < c.oldFiles; ++i)
            held.emplace_back(CreateFileA((folder + "\\" + OldPicture(i)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, 0, nullptr));

        const std::wstring saved = app::SaveEvidence(shown.Window("Shown"), util::FromUtf8(folder), L"new.png");
        if (c.saved) {
            EXPECT_EQ(saved, L"new.png");
        } else {
            EXPECT_EQ(saved, L"no picture: the folder is full and its oldest pictures cannot be removed");
        }

        const std::vector<std::string> left = FileNamesIn(folder + "\\*");
        std::set<std::string> names(left.begin(), left.end());
        // The listing includes the folder's entries for itself and its parent, which are not files
        // to count.
        names.erase(".");
        names.erase("..");
        // The old pictures, the 4 other files and the new picture if it was saved, less those
        // removed: for "200 already" 200 + 4 + 1 - 1 = 204, for "60 MiB already" 2 + 4 + 1 - 1 =
        // 6.
        EXPECT_EQ(names.size(), static_cast<std::size_t>(c.oldFiles) + 4 + (c.saved ? 1 : 0) - c.gone.size());
        EXPECT_EQ(names.count("new.png"), c.saved ? 1u : 0u);
        for (const std::string& gone : c.gone)
            EXPECT_EQ(names.count(gone), 0u) << gone;
        for (const char* other : {"notes.txt", "x.png", "x.pngold", "old-000.png"})
            EXPECT_EQ(names.count(other), 1u) << other;
    }
}

// A link planted in the folder's place (here a symbolic link to another folder, as a junction
// would be) gets no picture, and nothing in its target is removed.
TEST(Evidence, AFolderThatIsALinkIsNotUsed)
{
    Fixture shown({"--window", "Shown", "--child", "Static", "text"});
    ASSERT_TRUE(shown.Ready());
    TempDir dir;
    const std::string target = dir.File("target");
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
    // 205 is past the bound of 200, so a writer that followed the link would have pictures to
    // remove here; with fewer the test could not show that the target is left alone.
    for (int i = 0; i < 205; ++i)
        MakeFile(target + "\\" + OldPicture(i), 1, i);
    const UnixLink link(target, dir.File("pictures"));
    ASSERT_TRUE(link.Ready()) << "no link";

    EXPECT_EQ(app::SaveEvidence(shown.Window("Shown"), util::FromUtf8(dir.File("pictures")), L"new.png"),
              L"no picture: the folder is a link or not a folder");
    EXPECT_EQ(FileNamesIn(target + "\\*.png").size(), 205u);
    EXPECT_EQ(GetFileAttributesA((target + "\\new.png").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Through the scan: the restart's journal line names its picture, which lies in the folder beside
// the journal and shows the program's window; Evidence=0 takes none; a folder that cannot be made
// holds nothing up and the line says why.
TEST(Evidence, ARestartsJournalLineNamesItsPicture)
{
    const struct {
        const char* name;
        const char* listFile;
        bool blockFolder;
        const char* picture;  // the column's beginning
    } cases[] = {
        {"pictures on", "", false, "2026-12-15_12-00-00_watched_restart.png"},
        {"Evidence=0", "[Settings]\r\nEvidence=0\r\n", false, ""},
        {"a folder that cannot be made", "", true, "no picture: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedProgram program;
        ChildProcess& first = program.Start("Runtime Error 217");
        const HWND window = TopLevelWindowsOf(first.Id(), "VkFixtureWindow").front();
        // Taken before the tick, since the restart ends this process and its window goes with it.
        const SIZE size = WindowSize(window);
        MainWindowFixture dog(c.listFile);
        // A file under the folder's name keeps the folder from being made.
        if (c.blockFolder)
            WriteFileBytes(dog.EvidenceFolder(), "x");
        dog.AddRow("Static", "error 217", program.Path(), program.RelaunchParams("calm"));

        dog.TickAt(At(12, 0, 0));

        // Checked in every case: a picture that is switched off or fails must not keep the program
        // from being started again.
        EXPECT_TRUE(program.WaitRelaunches(1)) << "the restart went on";
        const JournalEntry* line = dog.Last("restart");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->picture.substr(0, std::string(c.picture).size()), c.picture);
        if (c.blockFolder) {
            EXPECT_GT(line->picture.size(), std::string(c.picture).size()) << "a reason follows";
            DeleteFileA(dog.EvidenceFolder().c_str());
        } else if (*c.picture) {
            Decoded picture;
            // The journal holds the bare file name, so the folder is put in front of it to find
            // the picture.
            ASSERT_TRUE(DecodePng(util::FromUtf8(dog.EvidenceFolder() + "\\" + line->picture), picture));
            EXPECT_EQ(static_cast<LONG>(picture.width), size.cx);
            EXPECT_EQ(static_cast<LONG>(picture.height), size.cy);
            EXPECT_GT(picture.Colours(), 2u);
        } else {
            // With Evidence=0 not even the folder appears, which shows that the step was skipped
            // and not merely left without a result.
            EXPECT_EQ(GetFileAttributesA(dog.EvidenceFolder().c_str()), INVALID_FILE_ATTRIBUTES) << "no folder made";
        }
    }
}

}  // namespace
