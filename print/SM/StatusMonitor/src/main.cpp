// StatusWatch.exe: the printer status monitor.
#include "statusmonitor/monitor_app.h"

CStatusMonitorApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
