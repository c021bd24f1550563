// The manager's dispatch by its first argument.
#include "command_line.h"

#include <string_view>

namespace scanrelay {

namespace {

std::u16string upper(std::u16string text)
{
    for (auto& c : text)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return text;
}

}  // namespace

RelayAction ChooseAction(const std::vector<std::u16string>& args)
{
    if (args.size() < 2) return RelayAction::Settings;
    std::u16string first = upper(args[1]);
    if (first == u"-INS") return RelayAction::Register;
    if (first == u"-UNI") return RelayAction::Unregister;
    // The service appends ":<device>" and more to the switch, so only its first 10 characters count.
    if (std::u16string_view(first).substr(0, 10) == u"/STIDEVICE") return RelayAction::StillImage;
    if (first == u"-PUSH_PARAM" && args.size() == 4) return RelayAction::PushScan;
    return RelayAction::Settings;
}

}  // namespace scanrelay
