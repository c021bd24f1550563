// The fake WS-Scan network scanner: an HTTP/1.1 server answering SOAP POSTs to /Scanner1/WebServices
// (GetScannerElements, CreateScanJob, RetrieveImage with its JPEG pages, CancelJob), with a script of
// device conditions. Its log holds every request as received.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"

namespace fakescanner {

struct ScriptWsd {
    bool noImages = false;      // noimages: RetrieveImage answers "ClientErrorNoImagesAvailable" at once
    std::string reason = "None";  // jam, cover, trayempty: the scanner state reason of the status
    bool notAccepting = false;  // notaccepting: CreateScanJob fails with ServerErrorNotAcceptingJobs
    bool noLength = false;      // nolength: bodies without Content-Length, ended by the connection's end
};

std::optional<ScriptWsd> parseScriptWsd(const std::string& text, std::string& error);

class PlatformWsd : public Platform {
public:
    // The JPEG files of the pages, in order.
    PlatformWsd(ScriptWsd script, std::vector<std::vector<uint8_t>> pages) : script_(std::move(script)), pages_(std::move(pages)) {}
    void play(Link& link) override;

private:
    std::string answer(const std::string& body, int& status);

    ScriptWsd script_;
    std::vector<std::vector<uint8_t>> pages_;
    std::atomic<int> requests_{0};
    // The job: pages still to send (connections come one after another).
    std::atomic<size_t> next_{0}, last_{0};
    std::atomic<int> jobs_{0};
};

}  // namespace fakescanner
