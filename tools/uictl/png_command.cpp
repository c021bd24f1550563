// uictl png: a PNG as a "PNG" resource of a temporary resource module, measured through the GDI+
// bitmap holder and drawn by a kind-0 image button onto a white parent.
#include <cstdio>
#include <memory>

#include "commands.h"
#include "fs/paths.h"
#include "gdiplus/gdiplus.h"
#include "host_window.h"
#include "module/resource_pack.h"
#include "uicontrols/gdiplus_bitmap.h"
#include "uicontrols/picture_button.h"
#include "ui/snapshot.h"
#include "ui/window.h"

namespace {

// Wraps a PNG file in a temporary resource module, because both the bitmap holder and the button
// take their picture from a module by resource id. The holder is used first to measure the
// picture, and that size then sets the host window. The button draws into a child of that window,
// and a snapshot of the host becomes the output file.
constexpr UINT kPictureId = 1;

}  // namespace

int pngCommand(std::span<char*> args)
{
    std::string file, out;
    bool disabled = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        if (a == "--disabled")
            disabled = true;
        else if (a == "--out" && i + 1 < args.size())
            out = args[++i];
        else if (file.empty() && a.rfind("--", 0) != 0)
            file = a;
        else
            return usageError("png FILE [--disabled] --out OUT.png: unexpected \"" + a + "\"");
    }
    if (file.empty() || out.empty())
        return usageError("png FILE [--disabled] --out OUT.png");
    std::string error;
    std::vector<uint8_t> bytes = readWholeFile(file, error);
    if (!error.empty())
        return usageError(error);
    // Done before TemporaryModule asks for the host path of its Windows name.
    ps::fs::initRoot();

    ps::module::PackEntry entry;
    // The type is given by name and the entry by number, so one half of each ResourceId stays
    // unset: 0 beside u"PNG", an empty string beside the id.
    entry.type = ps::module::ResourceId{0, u"PNG"};
    entry.name = ps::module::ResourceId{static_cast<WORD>(kPictureId), {}};
    entry.data.assign(bytes.begin(), bytes.end());
    TemporaryModule module(ps::module::writePack({entry}));
    // A null handle covers both a name with no host path and a module that failed to load.
    if (!module.get())
        return usageError("cannot load the temporary resource module");

    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    GdiplusStartup(&token, &input, nullptr);
    int width = 0, height = 0;
    {
        CGdiPlusBitmapResource picture;
        if (!picture.Load(kPictureId, module.get())) {
            GdiplusShutdown(token);
            std::fprintf(stderr, "uictl: %s: not a picture GDI+ reads\n", file.c_str());
            return 1;
        }
        picture.GetSize(width, height);
        std::printf("%d %d\n", width, height);
    }
    // The host takes the picture's measured size, while the button's window starts at 1 by 1 and
    // relies on the drawing below to grow.
    HWND host = makeHostWindow(width, height);
    CPicButton button;
    button.SubclassWindow(makeStaticChild(host, 1109, 0, 0, 1, 1));
    // The first drawing gives the button the picture's size; the snapshot then repaints it whole.
    button.m_nImageKind = 0;
    button.m_nNormalId = kPictureId;
    button.m_hImageModule = module.get();
    // Disabled before the first drawing, so that drawing already sees the button's final state.
    if (disabled)
        button.EnableWindow(FALSE);
    button.DrawImage(kPictureId);
    // The snapshot needs the windows alive, so its result is kept and the error is reported only
    // after they are destroyed.
    bool written = ps::ui::snapshot(host, out);
    button.DestroyWindow();
    DestroyWindow(host);
    GdiplusShutdown(token);
    if (!written)
        return usageError("cannot write " + out);
    return 0;
}
