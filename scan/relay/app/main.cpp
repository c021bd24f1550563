// ScanRelay's entry: the one application object and the class layer's start.
#include "scanrelay_app.h"

scanrelay::CScanManagerApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
