// The confirmation exchange: the host proves it knows the shared words and the device proves the same,
// each with an MD5 digest over a fresh nonce, its word and the GUID text.
#include <sys/random.h>

#include <cstring>

#include "debug_print.h"
#include "md5.h"
#include "scan_device.h"
#include "settings.h"

namespace mvScanApi {
namespace {

std::string valueOr(const scanlink::Config& config, const char16_t* key, const char* fallback, size_t size)
{
    std::string value = scanlink::utf8(config.text(u"LLD", key));
    return value.size() == size ? value : fallback;
}

// Four bytes, each 1 to 255: a nonce byte is never 0.
void drawNonce(uint8_t nonce[4])
{
    uint8_t raw[4] = {};
    ssize_t got = getrandom(raw, sizeof raw, 0);
    if (got != 4) DebugPrintA("TwoConfirm: getrandom gave %d bytes", static_cast<int>(got));
    for (int i = 0; i < 4; ++i) nonce[i] = static_cast<uint8_t>(raw[i] % 255 + 1);
}

}  // namespace

ConfirmKey confirmKey()
{
    scanlink::Config config = scanlink::Config::find();
    return {valueOr(config, u"ConfirmHostWord", "HostWord", asp::kConfirmWordSize),
            valueOr(config, u"ConfirmDeviceWord", "DevcWord", asp::kConfirmWordSize),
            valueOr(config, u"ConfirmGuid", "{5C7A1E2B-9D44-4F0A-8B3E-2A61C0D9F7B4}", asp::kConfirmGuidSize)};
}

std::array<uint8_t, 16> confirmDigest(const uint8_t nonce[4], const std::string& word, const std::string& guid)
{
    asp::Md5 md5;
    md5.update(nonce, 4);
    md5.update(word.data(), word.size());
    md5.update(guid.data(), guid.size());
    return md5.finish();
}

bool ScanDevice::TwoConfirm()
{
    m_LastError = kOk;
    m_confirmKey = confirmKey();
    const ConfirmKey& key = m_confirmKey;
    uint8_t payload[asp::kConfirmPayload];
    drawNonce(payload);
    auto digest = confirmDigest(payload, key.hostWord, key.guid);
    std::memcpy(payload + 4, digest.data(), digest.size());
    uint32_t replyLength = 0;
    if (!CommandDataResponse(asp::e_TwoConfirm, payload, sizeof payload, 0, 0, &replyLength)) return false;
    return GetTwoConfirm(replyLength);
}

bool ScanDevice::GetTwoConfirm(uint32_t answerLength)
{
    // An answer that cannot hold a nonce and a digest, or that would overrun the buffer, is not read.
    if (answerLength < asp::kConfirmPayload || answerLength > asp::kConfirmAnswerMax) {
        DebugPrintA("GetTwoConfirm: answer length %u refused", answerLength);
        return false;
    }
    uint8_t answer[asp::kConfirmAnswerMax];
    if (!ReadExact(answer, answerLength, kReplyTimeout)) return false;
    auto digest = confirmDigest(answer, m_confirmKey.deviceWord, m_confirmKey.guid);
    if (std::memcmp(digest.data(), answer + 4, digest.size()) != 0) {
        DebugPrintA("GetTwoConfirm fail!");
        return false;
    }
    return true;
}

}  // namespace mvScanApi
