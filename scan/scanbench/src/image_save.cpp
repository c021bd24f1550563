// Saving pages through ImgWriter.
#include "image_save.h"

#include <vector>

#include "base/errors.h"
#include "base/handle.h"
#include "debug_line.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "module/library.h"
#include "process/shell.h"
#include "profile/profile.h"
#include "progress_window.h"
#include "clock/time.h"
#include "common/family_ini.h"
#include "sync/wait.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace scanbench {
namespace {

// Saves scanned pages in the chosen format, through functions loaded at run time from the image
// library. Init must succeed before pages are saved; SetSaveType then picks the format from the
// path and resets the page counts, SavePage runs once per page, and EndSave completes the output.
// Single-image formats are finished page by page, PDF and OFD pages are listed and joined at the
// end, and office formats collect a TIFF in a private folder that a separate OCR program converts.
// Global flags tie this work to the progress window.
std::u16string programFolder()
{
    WCHAR path[260] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, 260);
    std::u16string folder(path, length);
    size_t slash = folder.rfind(u'\\');
    return slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
}

std::u16string fileNameOf(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// A new folder of our own in the temporary folder; empty when none can be made.
std::u16string makePrivateFolder()
{
    WCHAR temp[260] = {}, name[260] = {};
    if (!GetTempPathW(256, temp) || !GetTempFileNameW(temp, u"Ocr", 0, name)) return {};
    // The unique file name becomes the folder's: the file only reserved it.
    DeleteFileW(name);
    if (!CreateDirectoryW(name, nullptr)) return {};
    return name;
}

// A name the library doesn't export leaves the pointer null, so whoever binds must test it before
// calling.
template <class F>
void bind(HMODULE module, const char* name, F& to)
{
    to = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

// The folder goes first, because an office document that was never ended may still have its TIFF
// in there.
CImageSave::~CImageSave()
{
    DropOfficeFolder();
    if (m_hInst) FreeLibrary(m_hInst);
    if (m_hInstOCR) FreeLibrary(m_hInstOCR);
}

// Can be called again: with both libraries loaded it returns at once. With only the image library
// loaded it starts over, so an OCR program that has been installed meanwhile is picked up.
BOOL CImageSave::Init()
{
    if (m_hInst) {
        if (m_hInstOCR) return TRUE;
        FreeLibrary(m_hInst);
        m_hInst = nullptr;
    }
    if (m_hInstOCR) FreeLibrary(m_hInstOCR);
    m_hInstOCR = nullptr;
    g_ocrLibraryFailed = false;

    const std::u16string folder = programFolder();
    WCHAR ini[260], prefix[260];
    common::GetIniFilePath(ini, 7);
    // Without this entry the prefix is empty and the library is plain ImgWriter.dll in the
    // program's folder.
    GetPrivateProfileStringW(u"TWAIN", u"File Prefix", u"", prefix, 260, ini);
    const std::u16string library = folder + prefix + u"ImgWriter.dll";
    debugLine("the image encode dll path is %s", narrow(library).c_str());
    m_hInst = LoadLibraryW(library.c_str());
    if (!m_hInst) {
        debugLine("m_hInst == NULL");
        return FALSE;
    }
    m_ocrLibraryPath = folder + u"Glyphor.dll";
    m_ocrProgramPath = folder + u"GlyphorRun.exe";
    // The library's file on disk carries the loader's ".so" after its Windows name.
    if (PathFileExistsW((m_ocrLibraryPath + u".so").c_str()) && PathFileExistsW(m_ocrProgramPath.c_str())) {
        m_hInstOCR = LoadLibraryW(m_ocrLibraryPath.c_str());
        if (!m_hInstOCR) {
            debugLine("m_hInstOCR == NULL");
            g_ocrLibraryFailed = true;
            return FALSE;
        }
        bind(m_hInstOCR, "SaveAsOCRFormat", m_pSaveAsOCRFormat);
        if (!m_pSaveAsOCRFormat) return FALSE;
    } else {
        debugLine("Not Find OCR_Dll_File...!");
    }
    bind(m_hInst, "SaveFile", m_pSaveFile);
    bind(m_hInst, "PDF_AddPage", m_pPDF_AddPage);
    bind(m_hInst, "PDF_Finish", m_pPDF_Finish);
    bind(m_hInst, "OFD_Finish", m_pOFD_Finish);
    bind(m_hInst, "SaveAsJPG", m_pSaveAsJPG);
    bind(m_hInst, "SaveAsBMP", m_pSaveAsBMP);
    bind(m_hInst, "SaveAsTIFF", m_pSaveAsTIFF);
    bind(m_hInst, "PDF_DOC_Finish", m_pPDF_DOC_Finish);
    // OFD_Finish is left out of this test: a library without it still serves the other formats,
    // and EndSave returns 0 for OFD.
    return m_pSaveFile && m_pPDF_AddPage && m_pPDF_Finish && m_pSaveAsJPG && m_pSaveAsBMP && m_pSaveAsTIFF &&
           m_pPDF_DOC_Finish;
}

// Returns 0 for a path whose type isn't recognised, with the type left at BMP. For an office type
// it also changes `path` to the TIFF's name, which the caller sees.
int CImageSave::SetSaveType(std::u16string& path)
{
    g_officeFormat = false;
    // Must run before m_nSaveType changes, because the name of the leftover document to delete is
    // derived from the previous type.
    DropOfficeFolder();
    g_progressFinished = true;
    m_nSaveType = kSaveBmp;
    auto type = saveTypeOf(path);
    if (!type) return 0;
    m_nSaveType = *type;
    if (isOfficeType(m_nSaveType)) StartOfficeDocument(path);
    if (isDocumentType(m_nSaveType)) {
        m_docPath = path;
        m_pageFiles.clear();
        m_fronts.clear();
        m_backs.clear();
    }
    m_nPageCounter = 0;
    m_nFrontsCount = 0;
    ClearCards();
    return 1;
}

int CImageSave::SavePage(const std::u16string& path, CMappedImage& page)
{
    g_progressFinished = true;
    ImgWriterImage* image = page.image();
    switch (m_nSaveType) {
    case kSaveBmp: return m_pSaveAsBMP(image, path.c_str());
    case kSavePng: return SavePng(path, page);
    case kSaveJpeg: return m_pSaveAsJPG(image, path.c_str(), 90);
    // Pages are numbered from 1; each call passes the next number for the same file.
    case kSaveTiff: return m_pSaveAsTIFF(image, path.c_str(), ++m_nPageCounter);
    case kSavePdf:
    case kSaveOfd:
    case kSaveOfficialPdf: {
        // The first page's size, resolution and depth are kept, and EndSave passes them for the
        // whole document.
        if (m_nPageCounter == 0) {
            m_nDocWidth = image->m_iWidth;
            m_nDocHeight = image->m_iHeight;
            m_nDocResolution = image->m_iResolution;
            m_nDocBitsPerPixel = image->m_iBitsPerPixel;
        }
        std::u16string pageFile;
        // The string goes in empty, and what it holds after the call joins the list that EndSave
        // hands to the finishing function.
        int written = m_pPDF_AddPage(image, pageFile, ++m_nPageCounter);
        m_pageFiles.push_back(pageFile);
        return written;
    }
    case kSaveDocx:
    case kSaveXls:
    case kSaveXlsx:
    case kSavePptx:
    case kSaveTxt:
    case kSaveOtherOffice:
        ++m_nPageCounter;
        // Set only once a page arrives, so an empty path tells EndOfficeDocument that nothing was
        // collected. It is empty too when no private folder could be made.
        m_officeTiffPath = m_docPath;
        // The interleaved batch only counts its pages here; they go into the TIFF in their order at the end.
        if (g_interleavedOffice) return 1;
        return m_pSaveAsTIFF(image, m_docPath.c_str(), m_nPageCounter);
    default: return 0;
    }
}

// The pages of an office document collect in a TIFF under the document's own file name in a private folder,
// so that no file of the user's in the save folder (a "report.tif" beside "report.docx") is overwritten or
// deleted. The output path names the TIFF in the save folder: the file list and the mail derive the
// document's name from it.
void CImageSave::StartOfficeDocument(std::u16string& path)
{
    const size_t dot = path.rfind(u'.');
    const std::u16string extension = path.substr(dot + 1);
    path = officeTiffName(path);
    // The finished document keeps the extension the user gave, except for kSaveOtherOffice, which
    // takes the OCR program's own.
    m_officeDocument = withExtension(path, m_nSaveType == kSaveOtherOffice ? ocrDocumentExtension(m_nSaveType)
                                                                           : std::u16string_view(extension));
    m_docPath.clear();
    m_officeFolder = makePrivateFolder();
    if (m_officeFolder.empty())
        debugLine("CImageSave: no folder for the OCR pass (%d)", static_cast<int>(GetLastError()));
    else m_docPath = m_officeFolder + u"\\" + fileNameOf(path);
    g_officeFormat = true;
}

// Deletes the TIFF and any document the OCR program left beside it, since RemoveDirectoryW only
// removes an empty folder. Clearing the paths makes a second call do nothing.
void CImageSave::DropOfficeFolder()
{
    if (m_officeFolder.empty()) return;
    if (!m_docPath.empty()) {
        DeleteFileW(m_docPath.c_str());
        DeleteFileW(withExtension(m_docPath, ocrDocumentExtension(m_nSaveType)).c_str());
    }
    RemoveDirectoryW(m_officeFolder.c_str());
    m_officeFolder.clear();
    m_docPath.clear();
    m_officeTiffPath.clear();
}

// TRUE says only that the program started and has ended: its exit code isn't read, and a document
// that wasn't produced shows up later, when the move fails.
BOOL CImageSave::RunOcrProgram()
{
    const std::u16string parameters = ocrCommandLine(m_ocrLibraryPath, m_officeTiffPath, m_nSaveType);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // Without this flag ShellExecuteExW returns no process handle, and there would be nothing to
    // wait on or close.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = m_ocrProgramPath.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info) || !info.hProcess) {
        debugLine("CImageSave: the OCR program did not start (%d)", static_cast<int>(GetLastError()));
        return FALSE;
    }
    // The main thread keeps its window answering while the OCR program works.
    while (WaitForSingleObject(info.hProcess, 500) == WAIT_TIMEOUT) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    CloseHandle(info.hProcess);
    return TRUE;
}

int CImageSave::EndOfficeDocument(TW_UINT16 lastMemXferCode)
{
    if (g_interleavedOffice) {
        // The interleaved pages are written now from g_pageList, numbered from 1 in the order
        // interleavedOrder gives, because SavePage only counted them.
        int number = 0;
        for (size_t index : interleavedOrder(g_pageList.size()))
            m_pSaveAsTIFF(g_pageList[index]->image(), m_officeTiffPath.c_str(), ++number);
    }
    // Any other code means the transfer didn't end normally, so the collected pages are dropped
    // and no document is made.
    if (lastMemXferCode != TWRC_SUCCESS && lastMemXferCode != TWRC_XFERDONE) {
        DropOfficeFolder();
        return 0;
    }
    LARGE_INTEGER size{};
    // Opened only to learn its size: a TIFF that is missing or empty ends the save here, before
    // the progress window and the OCR program start.
    HANDLE tiff = m_officeTiffPath.empty() ? INVALID_HANDLE_VALUE
                                           : CreateFileW(m_officeTiffPath.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (tiff != INVALID_HANDLE_VALUE) {
        GetFileSizeEx(tiff, &size);
        CloseHandle(tiff);
    }
    if (tiff == INVALID_HANDLE_VALUE || size.QuadPart == 0) {
        DropOfficeFolder();
        return 0;
    }
    // Cleared before the thread starts; otherwise the wait at the end could see the old TRUE and
    // return while the window is still up.
    g_progressFinished = false;
    StartProgressThread();
    const BOOL ran = RunOcrProgram();
    DeleteFileW(m_officeTiffPath.c_str());
    // The OCR program names its document by its own rule; it replaces one of that name in the save folder,
    // as the program itself would have.
    const std::u16string written = withExtension(m_officeTiffPath, ocrDocumentExtension(m_nSaveType));
    // The temporary folder may be on another volume, where a plain move fails;
    // MOVEFILE_COPY_ALLOWED lets Windows copy and delete instead.
    if (ran && !MoveFileExW(written.c_str(), m_officeDocument.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        debugLine("CImageSave: the OCR program's document did not reach the save folder (%d)",
                  static_cast<int>(GetLastError()));
    DropOfficeFolder();
    // Asks the progress window to close, whether or not the OCR program ran.
    g_stopProgress = true;
    // Without a document the after-scan work, which waits for the window to close, does not run: the
    // wait is here, so that the program never ends under a window that is still being drawn.
    if (!ran)
        while (!g_progressFinished) Sleep(10);
    return ran;
}

// Writes a BMP or JPEG under the PNG's own path first, then has ReencodeAsPng work on that file,
// passing the resolution along. If the first write fails, the second step is skipped.
int CImageSave::SavePng(const std::u16string& path, CMappedImage& page)
{
    ImgWriterImage* image = page.image();
    // A 1,200 dpi colour page would make a huge BMP: it goes through a JPEG instead.
    int written = image->m_iResolution == 1200 && image->m_iBitsPerPixel == 24
                      ? m_pSaveAsJPG(image, path.c_str(), 90)
                      : m_pSaveAsBMP(image, path.c_str());
    if (!written) return 0;
    return ReencodeAsPng(path, image->m_iResolution);
}

// m_nFrontsCount tells the reordering how many of the listed pages are fronts. The list is copied
// out and back because the helper works on a vector.
void CImageSave::ReorderManualDuplex()
{
    std::vector<std::u16string> pages(m_pageFiles.begin(), m_pageFiles.end());
    auto ordered = reorderManualDuplex(std::move(pages), static_cast<size_t>(m_nFrontsCount));
    m_pageFiles.assign(ordered.begin(), ordered.end());
}

// Office types leave first, as only they depend on the transfer code. Types that are neither
// office nor document were complete after each SavePage, so they just report 1.
int CImageSave::EndSave(TW_UINT16 lastMemXferCode)
{
    if (isOfficeType(m_nSaveType)) return EndOfficeDocument(lastMemXferCode);
    if (!isDocumentType(m_nSaveType)) return 1;
    // Has to happen before any finishing call, since those receive m_pageFiles in its current
    // order.
    if (m_nFrontsCount != 0) ReorderManualDuplex();
    const int width = m_nDocWidth, height = m_nDocHeight, dpi = m_nDocResolution, bits = m_nDocBitsPerPixel;
    if (m_nSaveType == kSaveOfd) {
        if (!m_pOFD_Finish) return 0;
        return m_pOFD_Finish(m_pageFiles, width, height, dpi, bits, m_docPath.c_str());
    }
    if (m_nSaveType == kSaveOfficialPdf) {
        // The member itself is changed, so m_docPath afterwards names the file that was really
        // written.
        m_docPath = officialPdfPath(m_docPath);
        debugLine("%s", narrow(m_docPath).c_str());
        return m_pPDF_DOC_Finish(m_pageFiles, width, height, dpi, bits, m_docPath.c_str());
    }
    return m_pPDF_Finish(m_pageFiles, width, height, dpi, bits, m_docPath.c_str());
}

// Overwrites the resolution inside an existing PNG without encoding it again. Returns 1 only when
// the chunk was found, read and completely rewritten; a file without a pHYs chunk stays as it is
// and gives 0.
int PatchPngResolution(const std::u16string& path, int dpi)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        debugLine("Open file '%s' fail!, the last error code is %d\n", narrow(path).c_str(),
                  static_cast<int>(GetLastError()));
        return 0;
    }
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    // Seeks from the file's start on each call, so reads can come in any order. A short read
    // counts as failure, which keeps a truncated file from being patched with half-read bytes.
    auto readAt = [file](uint64_t offset, std::span<uint8_t> into) {
        LARGE_INTEGER to{};
        to.QuadPart = static_cast<LONGLONG>(offset);
        DWORD got = 0;
        return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) &&
               ReadFile(file, into.data(), static_cast<DWORD>(into.size()), &got, nullptr) && got == into.size();
    };
    int patched = 0;
    if (auto chunk = findPhysChunk(readAt, static_cast<uint64_t>(size.QuadPart))) {
        debugLine("found the 'pHYs'");
        uint8_t body[13];
        if (readAt(*chunk + 4, body)) {
            // PNG stores its resolution per metre, not per inch: 300 dpi is about 11811 pixels per
            // metre.
            const uint32_t value = pixelsPerMetre(dpi);
            debugLine("the res is %02x, %d\n", value, dpi);
            auto bytes = patchedPhys(value, body[12]);
            LARGE_INTEGER to{};
            // Back to the offset just read, because reading moved the file position past those
            // bytes.
            to.QuadPart = static_cast<LONGLONG>(*chunk + 4);
            DWORD wrote = 0;
            patched = SetFilePointerEx(file, to, nullptr, FILE_BEGIN) &&
                      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
                      wrote == bytes.size();
        }
    }
    CloseHandle(file);
    return patched;
}

}  // namespace scanbench
