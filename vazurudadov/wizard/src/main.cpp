// setup.exe: the installer (and, with "-uninstall", the uninstaller).
#include "wizard/setup_app.h"

CZivaRavevadApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
