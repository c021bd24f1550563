// The manager's four actions and the settings window, chosen by its command line.
#pragma once

#include <string>
#include <vector>

namespace scanrelay {

enum class RelayAction {
    Register,    // "-INS": the registration library's DllRegisterServer
    Unregister,  // "-UNI": its DllUnregisterServer
    StillImage,  // "/STIDEVICE...": a job started by the Still Image service
    PushScan,    // "-PUSH_PARAM <device> <characters>": a job started by the monitor
    Settings,    // anything else, or nothing: the settings window
};

// args as split by CommandLineToArgvW, the program first. The first argument after the program is
// compared in upper case.
RelayAction ChooseAction(const std::vector<std::u16string>& args);

}  // namespace scanrelay
