/*
 * Wraps Win32 icons and image lists in owning handles. Image list functions are looked up in
 * comctl32.dll at each use, and a null lookup becomes a failure value or, in the constructor, an
 * exception.
 */
#include "vcl/Graphics.h"

#include <stdexcept>

#include "util/SystemLibrary.h"

namespace vcl {

namespace {

// The image list functions come from Common Controls, loaded at run time (util/SystemLibrary.h).
template <class Fn>
Fn CommonControls(const char* name) noexcept
{
    return util::SystemFunction<Fn>(L"comctl32.dll", name);
}

}  // namespace

void ImageListTraits::close(pointer h) noexcept
{
    if (const auto destroy = CommonControls<decltype(&ImageList_Destroy)>("ImageList_Destroy"))
        destroy(h);
}

// The copy is made before reset runs, so an icon can be assigned to itself.
void TIcon::AssignHandle(HICON icon) { handle_.reset(icon ? CopyIcon(icon) : nullptr); }

TImageList::TImageList(int width, int height)
{
    // Starts with room for 4 images and grows by 4.
    if (const auto create = CommonControls<decltype(&ImageList_Create)>("ImageList_Create"))
        list_.reset(create(width, height, ILC_COLOR32 | ILC_MASK, 4, 4));
    if (!list_)
        throw std::runtime_error("Cannot create an image list");
}

int TImageList::Count() const
{
    const auto count = CommonControls<decltype(&ImageList_GetImageCount)>("ImageList_GetImageCount");
    return count ? count(list_.get()) : 0;
}

int TImageList::AddIcon(HICON icon)
{
    // ImageList_AddIcon is ImageList_ReplaceIcon with the index -1.
    const auto replace = CommonControls<decltype(&ImageList_ReplaceIcon)>("ImageList_ReplaceIcon");
    return replace ? replace(list_.get(), -1, icon) : -1;
}

void TImageList::GetIcon(int index, TIcon& icon) const
{
    const auto get = CommonControls<decltype(&ImageList_GetIcon)>("ImageList_GetIcon");
    // ImageList_GetIcon creates a new icon that the caller must destroy, so Adopt takes it over;
    // AssignHandle would copy it and leak this one.
    HICON image = get && index >= 0 && index < Count() ? get(list_.get(), index, ILD_NORMAL) : nullptr;
    icon.Adopt(image);
}

}  // namespace vcl
