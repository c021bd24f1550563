// Output names: the folder's write test, the QT4410 duplex numbering and the ordinary numbered names.
#include "file_names.h"

#include "base/debug.h"
#include "base/format.h"
#include "base/handle.h"
#include "clock/time.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "transfer_callback.h"

namespace scanrelay {

namespace {

// Finds a free name in the save folder and reserves it by creating the file empty, so a name that
// is returned already exists on disk. Each request first proves the folder writable with a
// throw-away file, then tries the duplex numbering if the job qualifies, then the ordinary
// numbered names. The caller's FileNameState carries the counter and the duplex progress from page
// to page, so the pages of one job must pass the same state, in scan order.
constexpr int kLastCounter = 999;

// The format must take one string and then six integers. Callers that want the bare time-stamped
// name pass an empty folder.
std::u16string timeStamp(const char16_t* format, const std::u16string& folder)
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return ps::format(format, folder.c_str(), t.wYear % 100, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// Creates the name only when no file has it yet, so two jobs never write one file.
bool claim(const std::u16string& name)
{
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Any failure to create counts as a taken name, not only an existing file.
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

}  // namespace

std::u16string_view FileExtension(PageFileType type)
{
    switch (type) {
    case PageFileType::Wmf: return u"wmf";
    case PageFileType::Emf: return u"emf";
    case PageFileType::Bmp: return u"bmp";
    case PageFileType::Tiff: return u"tif";
    case PageFileType::Jpeg: return u"jpg";
    case PageFileType::Gif: return u"gif";
    case PageFileType::Png: return u"png";
    case PageFileType::Pdf: return u"pdf";
    case PageFileType::Doc: return u"doc";
    case PageFileType::Txt: return u"txt";
    case PageFileType::Ofd: return u"ofd";
    }
    return u"";
}

int GetFilePathForScanRelay(std::u16string& name, const FileNameRequest& request, const RelayFlags& flags,
                            FileNameState& state)
{
    name.clear();
    std::u16string folder = request.folder ? request.folder : u"";
    if (folder.empty() || folder.back() != u'\\') folder += u'\\';

    // The probe comes before any naming, so an unwritable folder leaves the counter and the duplex
    // numbers untouched.
    std::u16string probe = timeStamp(u"%s%02d%02d%02d%02d%02d%02dtemp.dat", folder);
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        OutputDebugStringW(ps::format(u"Could not open file (error %d)\n", static_cast<int>(GetLastError())).c_str());
        return kStatusNoOutputFile;
    }
    CloseHandle(file);
    DeleteFileW(probe.c_str());

    std::u16string extension(FileExtension(request.saveType));
    if (extension.empty()) return kStatusNoOutputFile;

    if (flags.qt4410 && request.source == 2 &&
        (request.saveType == PageFileType::Jpeg || request.saveType == PageFileType::Tiff)) {
        // The base is fixed at the first page, so all pages of the job share one time stamp and
        // sort by number.
        if (request.firstPage || state.duplexBase.empty()) {
            state.duplexBase = timeStamp(u"%simg-%02d%02d%02d%02d%02d%02d", u"");
            state.fronts = state.backs = 0;
        }
        int number;
        // With frontCount 3 the fronts get 1, 3, 5. The next pages are backs, last sheet first,
        // and get (3 - 0) * 2 = 6, then 4, then 2, which puts each back right after its front.
        if (request.frontCount > 0 && state.fronts >= request.frontCount) {
            number = (request.frontCount - state.backs) * 2;
            ++state.backs;
        } else {
            number = 2 * state.fronts + 1;
            ++state.fronts;
        }
        // The number is used up even when the claim below fails, so later pages keep their own
        // positions.
        std::u16string candidate = ps::format(u"%s%s.%s", folder.c_str(),
                                              ps::format(u"%s-%03d", state.duplexBase.c_str(), number).c_str(),
                                              extension.c_str());
        // A name another job took first falls back to the ordinary names for this page.
        if (claim(candidate)) {
            name = candidate;
            return 1;
        }
    }

    std::u16string base = timeStamp(u"%simg-%02d%02d%02d%02d%02d%02d", u"");
    bool countEveryTry = request.saveType == PageFileType::Bmp || request.saveType == PageFileType::Tiff ||
                         request.saveType == PageFileType::Jpeg || request.saveType == PageFileType::Png;
    while (state.counter < kLastCounter) {
        std::u16string candidate =
            ps::format(u"%s%s-%03d.%s", folder.c_str(), base.c_str(), state.counter, extension.c_str());
        bool taken = !claim(candidate);
        // An image type moves the counter on with every try. A PDF or OFD moves it on only past a
        // taken name, so a claimed name that is deleted again can be given out once more.
        if (countEveryTry || taken) ++state.counter;
        if (!taken) {
            name = candidate;
            return 1;
        }
    }
    return kStatusNoOutputFile;
}

}  // namespace scanrelay
