// The push-scan event as it reaches the manager (characters on the command line, or bytes from the Still
// Image service) and its decoding into the settings of one scan job.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/types.h"
#include "common/relay_event.h"
#include "relay_flags.h"

namespace scanrelay {

// The page saver's file types; the decoder produces Bmp, Tiff, Jpeg, Png, Pdf and Ofd.
enum class PageFileType : int { Wmf = 0, Emf = 1, Bmp = 2, Tiff = 3, Jpeg = 4, Gif = 5, Png = 6, Pdf = 7,
                                Doc = 8, Txt = 9, Ofd = 10 };

// The record's length on each path: platforms C and Lumo A3 add the platform-mode byte, and the Still
// Image service also adds it for platform N. The command-line rule logs "nCmdLine = CMD_LINE_C" for 8.
size_t CommandLineEventLength(const RelayFlags& flags);
size_t StillImageEventLength(const RelayFlags& flags);

// The record from the monitor's characters (character = byte + 48). The argument must hold exactly one
// character per byte after the header, each from "0" to U+012F; anything else is refused with
// "CMD line error". On success the bytes are logged ("%x " each).
bool EventFromCharacters(std::u16string_view characters, const RelayFlags& flags,
                         common::relay::EventData& event);

// The record from the service's "EventData" value of count bytes: its length must be the Still Image
// length ("CMD line error" otherwise); logged as "%02x " each.
bool EventFromStillImage(const BYTE* data, size_t count, const RelayFlags& flags,
                         common::relay::EventData& event);

enum class DecodeFailure { None, Header, Resolution, ColourMode };

struct PushJob {
    int resolution = 0;     // dots per inch, both directions
    int colourMode = 0;     // 0 black and white, 1 grey, 2 colour
    int width = 0;          // 1/1200 inch
    int height = 0;         // 1/1200 inch
    PageFileType saveType = PageFileType::Pdf;
    int source = 0;         // handed to the scanner library as is
    int multiPageMode = 0;  // 0 single, 1 several pages
    int backSide = 0;       // Lumo A3: turn the back side
    int pixelsWide = 0;     // page size in pixels, kept for the document merges
    int pixelsHigh = 0;
    bool document = false;  // PDF or OFD: the pages are merged at the end
};

struct DecodedEvent {
    DecodeFailure failure = DecodeFailure::None;
    PushJob job;
};

// The event's settings by the resolution, paper-size, save-type and source tables; a failure names the
// byte that stopped it (and was logged). Codes outside a table fall back with their log line.
DecodedEvent DecodePushEvent(const common::relay::EventData& event, const RelayFlags& flags);

}  // namespace scanrelay
