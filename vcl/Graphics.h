// Icons and image lists of our VCL stand-in: just what the tray icon component asks of them.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "util/Handle.h"

namespace vcl {

// An icon that owns its own copy of the image.
class TIcon {
public:
    TIcon() = default;
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;

    bool Empty() const noexcept { return !handle_; }
    HICON Handle() const noexcept { return handle_.get(); }
    // Takes a copy of icon; a null icon empties this one.
    void AssignHandle(HICON icon);
    void Assign(const TIcon& source) { AssignHandle(source.Handle()); }
    // Takes icon over: this object destroys it.
    void Adopt(HICON icon) { handle_.reset(icon); }

private:
    util::IconHandle handle_;
};

struct ImageListTraits {
    using pointer = HIMAGELIST;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept;
};
using ImageListHandle = util::UniqueHandle<ImageListTraits>;

// A list of small images of one size.
class TImageList {
public:
    explicit TImageList(int width = 16, int height = 16);
    TImageList(const TImageList&) = delete;
    TImageList& operator=(const TImageList&) = delete;

    int Count() const;
    int AddIcon(HICON icon);  // the index of the new image, -1 on failure
    // An index outside the list leaves icon empty.
    void GetIcon(int index, TIcon& icon) const;

private:
    ImageListHandle list_;
};

}  // namespace vcl
