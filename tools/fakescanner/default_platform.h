// The default platform's fake scanner: answers the command blocks, runs the confirmation exchange and
// sends each job as a stream of packets built from page files, as the host expects them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "asp_records.h"
#include "harness.h"

namespace fakescanner {

struct DefaultOptions {
    uint32_t dataType = 0;
    uint32_t rows = 64;
    uint32_t sourceFlags = 0;
    std::string hostWord = "HostWord", deviceWord = "DevcWord", guid = "{5C7A1E2B-9D44-4F0A-8B3E-2A61C0D9F7B4}";
};

// Script of the default platform, one line each:
//   reply CMD STATUS [TIMES]   answer CMD with STATUS (TIMES times, else always)
//   feeder 0|1                 the feeder's paper
//   abort AFTER_PAGE REASON    after that many pages, e_AbortScanJob with REASON
//   newpage                    every sheet opens with e_NewScanPage instead of e_StartSheet
//   duplexwait                 e_StartMannalDuplexWait and e_EndMannalDuplexWait between sheets
//   turn AFTER_PAGE            after that many pages e_StartMannalDuplexWait, then nothing until the button
//                              is pressed ("fakescanner press": the user turned the stack), then
//                              e_EndMannalDuplexWait and the remaining pages
//   packet TYPE PARAM1 STATUS HEX   a packet (its length word the HEX bytes') after the first e_StartPage
//   badmagic                   a packet with the magic's bytes reversed after e_StartJob
//   residual HEX               bytes waiting for the host when it connects
//   digest bad                 the confirmation answer carries a wrong digest
//   stall MS                   silence of MS ms after the first e_StartPage
//   close                      the connection ends after the first e_StartPage
struct DefaultScript {
    struct Reply {
        uint32_t status;
        int64_t times;  // -1: always
    };
    std::map<uint32_t, std::vector<Reply>> replies;
    bool feeder = true;
    std::optional<std::pair<uint32_t, uint32_t>> abort;  // after page, reason
    bool newPage = false;
    bool duplexWait = false;
    std::optional<uint32_t> turnAfter;
    struct Packet {
        uint32_t type, param1, status;
        std::vector<uint8_t> bytes;
    };
    std::vector<Packet> packets;
    bool badMagic = false;
    std::vector<uint8_t> residual;
    bool badDigest = false;
    uint32_t stallMs = 0;
    bool close = false;
};

std::optional<DefaultScript> parseDefaultScript(const std::string& text, std::string& error);

// One page as the fake sends it: pixels (RGB or grey) or a JPEG file.
struct Page {
    uint32_t width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> jpeg;  // non-empty for a ".jpg" page
};
// Reads a binary PPM (P6) or PGM (P5), or a ".jpg" file (its size from its frame header).
std::optional<Page> loadPage(const std::filesystem::path& file, std::string& error);

class DefaultPlatform : public Platform {
public:
    DefaultPlatform(DefaultOptions options, DefaultScript script, std::vector<Page> pages);
    void play(Link& link) override;
    bool takePress() override;

private:
    struct Session;
    std::mutex turnLock_;
    std::condition_variable turned_;
    bool awaitingTurn_ = false;  // a manual-duplex job waits for the stack to be turned
    bool pressed_ = false;
    DefaultOptions options_;
    DefaultScript script_;
    std::vector<Page> pages_;
};

}  // namespace fakescanner
