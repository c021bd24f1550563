// CImageSave: turns a scan's pages into files through ImgWriter. One file per page for BMP, PNG and JPEG,
// one growing document for TIFF, PDF and OFD, finished at the end of a batch (with the manual-duplex
// reordering). The office formats (types 7 to 12) collect the pages in a TIFF of a private temporary folder
// that the outside OCR program turns into the document, which then moves into the save folder.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/types.h"
#include "imgwriter/imgwriter.h"
#include "id_card_merge.h"
#include "mapped_image.h"
#include "save_rules.h"
#include "twain/twain.h"

namespace scanbench {

// Set whenever a page is being saved or a job starts, for the progress window of the after-scan work.
inline std::atomic<bool> g_progressFinished{false};
// The image library was present but could not be loaded (message 104 instead of 105).
inline bool g_ocrLibraryFailed = false;
// The job saves an office format (types 7 to 12); cleared by the after-scan work.
inline bool g_officeFormat = false;
// This batch keeps its pages for the interleaved office order instead of writing them as they come.
inline bool g_interleavedOffice = false;
// The kept pages of an interleaved office batch, each in its own temporary file. The list has no fixed
// room: the pages live in their files, not in memory.
inline std::vector<std::unique_ptr<CMappedImage>> g_pageList;

class CImageSave {
public:
    CImageSave() = default;
    ~CImageSave();
    CImageSave(const CImageSave&) = delete;
    CImageSave& operator=(const CImageSave&) = delete;

    BOOL Init();
    // Chooses the save type from the output path; 0 without a path or a "." in it, else 1.
    int SetSaveType(std::u16string& path);
    // The writer's answer for one page (1 written, 0 not).
    int SavePage(const std::u16string& path, CMappedImage& page);
    // Finishes the document: 1 when there was nothing to finish, else the finishing call's answer.
    int EndSave(TW_UINT16 lastMemXferCode);

    int SaveType() const { return m_nSaveType; }
    int PageCounter() const { return m_nPageCounter; }
    void SetFrontsCount(int fronts) { m_nFrontsCount = fronts; }
    void SetSaveTypeForCards(int type) { m_nSaveType = type; }
    // The office pass's TIFF (in its private folder) and the document's place in the save folder.
    const std::u16string& OfficeTiffPath() const { return m_officeTiffPath; }
    const std::u16string& OfficeDocumentPath() const { return m_officeDocument; }

    // Identity-card sides (1 stored, 0 not) and their merge onto one page, saved by the kept save type
    // (the writer's answer; 0 without a side).
    int AutoIDCardscanDeskew(const std::u16string& path, CMappedImage& page);
    int CreateIDCardFile(const std::u16string& path, CMappedImage& page);
    int IDCardMerge(const std::u16string& path, int layout);
    int IDCardMergewithoutDeskew(const std::u16string& path);
    void ClearCards();
    int CardCount() const { return m_nCardCount; }

    HMODULE m_hInst = nullptr;
    HMODULE m_hInstOCR = nullptr;
    PFN_SaveFile m_pSaveFile = nullptr;
    PFN_SaveAsJPG m_pSaveAsJPG = nullptr;
    PFN_SaveAsBMP m_pSaveAsBMP = nullptr;
    PFN_SaveAsTIFF m_pSaveAsTIFF = nullptr;
    PFN_PDF_AddPage m_pPDF_AddPage = nullptr;
    PFN_PDF_Finish m_pPDF_Finish = nullptr;
    PFN_OFD_Finish m_pOFD_Finish = nullptr;
    PFN_PDF_DOC_Finish m_pPDF_DOC_Finish = nullptr;
    PFN_SaveAsOCRFormat m_pSaveAsOCRFormat = nullptr;
    ImgWriterPathList m_pageFiles;
    std::list<std::u16string> m_fronts;
    std::list<std::u16string> m_backs;
    int m_nDocWidth = 0;
    int m_nDocHeight = 0;
    int m_nDocResolution = 0;
    int m_nDocBitsPerPixel = 0;
    std::u16string m_docPath;
    int m_nPageCounter = 0;
    int m_nFrontsCount = 0;
    int m_nSaveType = 0;
    int m_nKeptSaveType = 0;
    int m_nCardCount = 0;
    std::unique_ptr<CMappedImage> m_cards[2];   // the sides in scanning order
    std::u16string m_ocrLibraryPath;
    std::u16string m_ocrProgramPath;
    std::u16string m_officeFolder;     // the private folder of the OCR pass, in the temporary folder
    std::u16string m_officeTiffPath;   // the TIFF the pages went to
    std::u16string m_officeDocument;   // where the OCR program's document goes: the save folder

private:
    int SavePng(const std::u16string& path, CMappedImage& page);
    void ReorderManualDuplex();
    int StoreCard(std::unique_ptr<CMappedImage> card);
    int MergeCards(const std::u16string& path, const MergeGeometry& geometry, const char* tag);
    int SaveMergedPage(const std::u16string& path, CMappedImage& page);
    void StartOfficeDocument(std::u16string& path);
    int EndOfficeDocument(TW_UINT16 lastMemXferCode);
    BOOL RunOcrProgram();
    void DropOfficeFolder();
};

// Re-encodes a written BMP or JPEG as PNG in place through the platform's image codecs, then writes the
// resolution into its pHYs chunk. 1 when the PNG was written and patched.
int ReencodeAsPng(const std::u16string& path, int dpi);
// Patches the pHYs chunk of a PNG file with `dpi`: 1 patched, 0 not (no file, no PNG or no pHYs).
int PatchPngResolution(const std::u16string& path, int dpi);

}  // namespace scanbench
