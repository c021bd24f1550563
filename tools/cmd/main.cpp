// cmd.exe: the system's command interpreter as far as this system starts it, "/c" with a batch
// script's path (the shell's "open" of a ".bat" file).
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "batch_runner.h"

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "/c") != 0 && std::strcmp(argv[1], "/C") != 0)) {
        std::fprintf(stderr, "cmd: only /c SCRIPT.bat is known here\n");
        return 1;
    }
    return cmd::runBatchFile(ps::to_utf16(argv[2]));
}
