// uictl gif: a picture loaded from memory through the animated picture control, its frames split as
// the loader receives them, and its animation played on the virtual clock.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "clock/time.h"
#include "commands.h"
#include "gdi/png.h"
#include "host_window.h"
#include "memory/global_memory.h"
#include "sync/event.h"
#include "sync/wait.h"
#include "base/handle.h"
#include "uicontrols/gif_blocks.h"
#include "uicontrols/picture_ex.h"
#include "ui/draw.h"

namespace gif = ps::uicontrols::gif;

namespace {

// Reads a picture file whole, splits its frames into files if asked, then loads the same bytes
// into a picture control on a host window and prints the size, colours and frame table. Splitting
// works on the raw bytes and needs no window, so it runs before the control exists. Playback is a
// loop that waits for each render, signalled from the control's callback, and saves the canvas as
// a PNG. An empty splitDir means no split, and a play of zero or less means no playback.
struct GifOptions {
    std::string file;
    std::string splitDir;
    int play = 0;
    std::string outDir;
};

// A COLORREF keeps red in its lowest byte, so the bytes are printed from the low end up:
// 0x00C87800 gives "#0078c8". The buffer holds exactly the hash, six digits and the terminator.
std::string hexColour(COLORREF c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return text;
}

bool writeSplit(const std::vector<uint8_t>& data, const std::string& dir)
{
    std::optional<gif::Screen> screen = gif::readScreen(data);
    if (!screen)
        return true;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    size_t offset = screen->firstBlock;
    int i = 0;
    // Each frame is searched for from the end of the one before, so offset has to move to f->end
    // before the next call. The loop stops when no further frame is found.
    while (std::optional<gif::Frame> f = gif::nextFrame(data, offset)) {
        offset = f->end;
        std::vector<uint8_t> single = gif::extractFrame(data, *screen, *f);
        std::ofstream out(dir + "/frame-" + std::to_string(i++) + ".gif", std::ios::binary);
        out.write(reinterpret_cast<const char*>(single.data()), static_cast<std::streamsize>(single.size()));
        if (!out)
            return false;
    }
    return true;
}

// Plays the animation on the automatic virtual clock: each render wakes this thread, which writes the
// canvas while the animation thread waits; time jumps only while both wait.
int play(CPictureEx& picture, int renders, const std::string& outDir)
{
    ps::clock::useVirtual(ps::clock::FileTime{133'000'000'000'000'000ULL}, ps::clock::Mode::Auto);
    // Auto-reset and initially unsignalled: each successful wait uses up the signal, so the next
    // wait blocks until another render.
    HANDLE shown = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::mutex lock;
    UINT lastFrame = 0;
    DWORD lastWait = 0;
    // Runs for each shown frame and captures this function's locals by reference. The frame number
    // and its wait are stored under the lock before the event is set, so the woken loop finds the
    // pair already in place.
    picture.m_onFrameShown = [&](UINT frame, DWORD waitMs) {
        {
            std::lock_guard<std::mutex> hold(lock);
            lastFrame = frame;
            lastWait = waitMs;
        }
        SetEvent(shown);
    };
    picture.Draw();
    for (int k = 0; k < renders; ++k) {
        WaitForSingleObject(shown, INFINITE);
        UINT frame;
        DWORD wait;
        {
            // Both values are copied under one lock, so a frame number is never printed with
            // another frame's wait.
            std::lock_guard<std::mutex> hold(lock);
            frame = lastFrame;
            wait = lastWait;
        }
        std::string png = outDir + "/canvas-" + std::to_string(k) + ".png";
        if (!ps::gdi::writePng(picture.CanvasBitmap(), png))
            return usageError("cannot write " + png);
        std::printf("%d frame %u wait %lu\n", k, frame, static_cast<unsigned long>(wait));
    }
    // The animation is stopped before the callback is cleared and the event closed, because the
    // callback uses both the event and the locals above.
    picture.StopAnimation();
    picture.m_onFrameShown = nullptr;
    CloseHandle(shown);
    return 0;
}

}  // namespace

int gifCommand(std::span<char*> args)
{
    GifOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        // An option that needs a value but comes last fails its own test, and its leading "--"
        // keeps it from being taken as the file, so it ends in the usage error. A second plain
        // argument ends there too.
        bool hasValue = i + 1 < args.size();
        if (a == "--split" && hasValue)
            o.splitDir = args[++i];
        else if (a == "--play" && hasValue)
            o.play = std::atoi(args[++i]);
        else if (a == "--out" && hasValue)
            o.outDir = args[++i];
        else if (o.file.empty() && a.rfind("--", 0) != 0)
            o.file = a;
        else
            return usageError("gif FILE [--split DIR] [--play N --out DIR]: unexpected \"" + a + "\"");
    }
    // The output directory is required only when something will be played; text that atoi cannot
    // read gives 0 and so asks for no playback.
    if (o.file.empty() || (o.play > 0 && o.outDir.empty()))
        return usageError("gif FILE [--split DIR] [--play N --out DIR]");
    std::string error;
    std::vector<uint8_t> data = readWholeFile(o.file, error);
    if (!error.empty())
        return usageError(error);
    if (!o.splitDir.empty() && !writeSplit(data, o.splitDir))
        return usageError("cannot write frames into " + o.splitDir);

    // A moveable block has no fixed address, so it is locked for the copy and unlocked again
    // before its handle goes to Load.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, data.size());
    void* into = block ? GlobalLock(block) : nullptr;
    if (!into)
        return usageError("out of memory");
    std::memcpy(into, data.data(), data.size());
    GlobalUnlock(block);

    HWND host = makeHostWindow(400, 300);
    CPictureEx picture;
    picture.SubclassWindow(makeStaticChild(host, 1086, 0, 0, 1, 1));
    BOOL loaded = picture.Load(block, static_cast<DWORD>(data.size()));
    // The block remains this function's to free, whether or not Load succeeded.
    GlobalFree(block);
    if (!loaded) {
        std::fprintf(stderr, "uictl: %s: the picture does not load\n", o.file.c_str());
        return 1;
    }
    // A picture with an empty frame list is still one image, so it is counted as 1.
    size_t frames = picture.Frames().empty() ? 1 : picture.Frames().size();
    std::printf("frames %zu size %ldx%ld background %s fill %s\n", frames, static_cast<long>(picture.GetSize().cx),
                static_cast<long>(picture.GetSize().cy), hexColour(picture.GetBkColor()).c_str(),
                hexColour(GetSysColor(COLOR_MENU)).c_str());
    int i = 0;
    for (const GifFrame& f : picture.Frames())
        std::printf("%d delay %lu disposal %d at %d,%d size %dx%d\n", i++, static_cast<unsigned long>(f.m_nDelay),
                    f.m_nDisposal, f.m_nLeft, f.m_nTop, f.m_nWidth, f.m_nHeight);
    int rc = 0;
    if (o.play > 0) {
        std::error_code ec;
        std::filesystem::create_directories(o.outDir, ec);
        // Without a frame list there is no animation to wait for: the picture is drawn once and
        // saved as canvas-0, whatever number of renders was asked for.
        if (picture.Frames().empty()) {
            picture.Draw();
            std::string png = o.outDir + "/canvas-0.png";
            if (!ps::gdi::writePng(picture.CanvasBitmap(), png))
                return usageError("cannot write " + png);
            std::printf("0 still\n");
        } else {
            rc = play(picture, o.play, o.outDir);
        }
    }
    picture.UnLoad();
    picture.DestroyWindow();
    DestroyWindow(host);
    return rc;
}
