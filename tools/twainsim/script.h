// The test data source's script: one statement a line, worked through as the application asks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace twainsim {

struct Statement {
    enum Op {
        Product,          // text: the identity's ProductName
        MaxBuf,           // number: MaxBufSize
        Set,              // name, text: an ImgSaveSettings field
        Page,             // text: host path of a PNM page; number: dots per inch
        Duplex,           // creates "Global\manual_duplex"
        Fail,             // the next page ends with TWRC_FAILURE
        Cancel,           // the next page ends with TWRC_CANCEL
        Oversize,         // the next page's first block claims more rows than the buffer holds
        RefuseCallback,   // MSG_REGISTER_CALLBACK fails
        CheckStatus,      // the next CAP_XFERCOUNT set answers TWRC_CHECKSTATUS
        End,              // end of a batch; answers for 0x8125 and 0x8126
        Minimize,         // minimises the source's window
        Hold,             // number: milliseconds of clock time to pump messages
        Crash,            // a write through a null pointer
        Close,            // MSG_CLOSEDSREQ (ends an open batch with both answers 0)
        CloseOk,          // MSG_CLOSEDSOK
    } op;
    std::string name;
    std::string text;
    int64_t number = 0;
    uint32_t answer8125 = 0;
    uint32_t answer8126 = 0;
    int line = 0;
};

// Parses a script; none with "line N: reason" for the first statement it does not know.
std::optional<std::vector<Statement>> parseScript(const std::string& text, std::string& why);

}  // namespace twainsim
