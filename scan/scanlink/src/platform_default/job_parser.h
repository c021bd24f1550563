// The job stream parser: one scan job from the start command to e_EndJob or e_AbortScanJob, with the
// parser's state machine, the receiver calls and the events to the platform. Between the stream and
// the events it merges colour planes, decodes JPEG pages, reduces blocks to the requested resolution
// and holds back the back sides of two-sided jobs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "asp_records.h"
#include "scan_device.h"
#include "temp_folder.h"

namespace mvScanApi {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Parser states.
enum ParserState : int32_t {
    kNotStarted = 0,
    kJobStarted = 1,
    kSheetStarted = 2,
    kPageStarted = 3,
    kReceiving = 4,
    kPageEnded = 5,
    kSheetEnded = 6,
    kNewPageRequested = 8,
    kJobOver = 9,
};

// Where the last data message went (the end-of-page and end-of-sheet steps depend on it).
enum DataPath : int32_t { kDecodedJpeg = 1, kTwoSidedJpeg = 2, kRaw = 3 };

// Turns a block by 180 degrees in place: rows reversed, pixels in each row reversed.
void RotateBlock180(uint8_t* block, uint32_t size, uint32_t rowLength, uint32_t pixelLength);
// Nearest-neighbour reduction by f = device ÷ requested resolution, in place; updates the record.
void DownscaleBlock(uint8_t* block, asp::DataBlockInfo& info, float f);

class JobParser {
public:
    JobParser(ScanDevice& device, ScanReceiverIntf* receiver, uint8_t* buffer, uint32_t size, ScanJobContext* ctx);
    ~JobParser();
    bool run();

private:
    void event(int32_t ev, int32_t value, uint8_t* data = nullptr);
    void deliver(asp::DataBlockInfo info, uint8_t* data);
    void sendCancelIfRequested();
    bool expect(std::initializer_list<int32_t> states, const char* what);

    void onStartJob();
    void onStartPage();
    void onEndPage();
    void onEndSheet();
    void onEndJob();
    void onAbort(const asp::AspCommandBlock& packet);

    bool readImageData(const asp::AspCommandBlock& packet);
    bool readPlane(uint32_t remaining, uint32_t rows);
    bool readJpegTwoSided(uint32_t remaining);
    bool readJpeg(uint32_t remaining);
    bool readRaw(uint32_t remaining, asp::DataBlockInfo info);
    // Reads n bytes in pieces of at most 64 KiB; false records 4 unless a code is recorded.
    bool readPieces(uint8_t* to, uint32_t n);
    // A message the parser cannot take: its bytes are read and dropped, and 7 is recorded.
    void dropMessage(uint32_t remaining);

    // Decodes a page's JPEG file (and closes it), delivering its rows in blocks of the buffer's size.
    void decodeJpegFile(File& file, bool pageEvents);
    void replayBlockFile(File& file);
    void sendAutoDuplexAmbit();
    File makeTemp(const char16_t* name);

    // The page-file models: every page travels to the platform as a file whose path is delivered
    // inside a page of its own.
    bool pageFileMode() const { return m_lumo || g_bAmbitMode; }
    int32_t lumoSide() const { return m_device.m_nPageSwap ? static_cast<int32_t>(m_pageType) : 0; }
    // A page file made anew in the temporary folder: "<prefix><number>.jpg"; empty when it cannot be made.
    std::u16string makePageFile(File& file, const char* prefix, int32_t number);
    bool appendMessage(File& file, uint32_t remaining);
    void ambitStartPage();
    void ambitEndPage();
    void lumoStartJob();
    void lumoStartPage(int32_t side);
    void lumoEndPage(int32_t side);
    void lumoEndJob();
    bool lumoSend(const std::u16string& path);
    bool lumoSendRawData(const std::u16string& path);
    // Page events around one block that holds the path as ANSI text.
    bool sendPath(const std::u16string& path);

    ScanDevice& m_device;
    ScanReceiverIntf* m_receiver;
    uint8_t* m_buffer;
    uint32_t m_size;
    ScanJobContext* m_ctx;
    scanlink::TempFolderUse m_temp;
    std::u16string m_folder;

    int32_t m_state = kNotStarted;
    bool m_ended = false;
    bool m_backSide = false;
    int32_t m_parity = 1;
    int32_t m_lastPath = kRaw;
    uint32_t m_pageType = 0;  // nPageType of the current packet
    asp::DataBlockInfo m_block;
    asp::ScanDataHeader m_header;

    std::vector<uint8_t> m_planes[3];
    int m_planeCount = 0;
    File m_jpegFront, m_jpegBack;
    File m_holdBack;                 // "tvAutoDuplex.dat"
    std::vector<long> m_holdOffsets;
    long m_holdOffset = 0;
    File m_dump;                     // "original-N.raw"
    int m_dumpPage = 0;

    bool m_lumo = false;             // g_bLumoA3Mode, taken at the job's start
    File m_pageFront, m_pageBack;    // the current page files (Ambit uses the front one)
    std::u16string m_ambitPath;
    int32_t m_ambitCount = 0;
    std::vector<std::u16string> m_lumoFront, m_lumoBack;
    int32_t m_lumoFrontCount = 0, m_lumoBackCount = 0;
    int32_t m_lumoSequence = 0;      // page-swap mode: the next page to deliver, fronts even, backs odd
};

}  // namespace mvScanApi
