// The job options the printing tools share (copies, duplex, colour, watermark, the driver's CFG.INI keys,
// named private fields) and how they reach the settings record and the driver's configuration file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "driverui/settings_record.h"
#include "jobsetup/options.h"

namespace jobsetup {

struct JobOptions {
    int copies = 1;
    bool collate = false;
    int duplex = 1;      // 1 simplex, 2 long edge, 3 short edge
    bool mono = false;
    int watermark = 0;   // PageWMIndex; 0 none
    std::string watermarkText;   // the text of a watermark chosen by index; "SAMPLE" when not given
    std::vector<std::pair<std::string, std::string>> cfg;     // "SECTION.KEY", value
    std::vector<std::pair<std::string, std::string>> fields;  // a named private field, its value
};

// Adds --copies, --collate, --duplex, --mono, --watermark, --watermark-text, --cfg and --set to a tool's
// parser.
void addJobOptions(OptionParser& parser, JobOptions* options);

// Writes the options into a settings record (public fields and OEMDEV); false with a message in *error
// for a value its field cannot hold.
bool applyJobOptions(const JobOptions& options, XPSDEVMODE* dm, std::string* error);

// Replaces the driver's configuration file (a Windows path) with the keys given; false with a message.
bool writeDriverConfig(const JobOptions& options, const std::u16string& path, std::string* error);

}  // namespace jobsetup
