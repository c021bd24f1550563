// StatusPopup.exe: the printer status pop-up.
#include "showdlg/showdlg_app.h"

CShowDlgApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
