// RelayRegister's entry: the language of its strings, then the action its arguments name.
#include "common/relay_language.h"
#include "process/command_line.h"
#include "relay_register.h"

int main()
{
    common::relay::ChooseRegisterLanguage();
    return relayregister::Run(ps::process::splitCommandLine(GetCommandLineW()));
}
