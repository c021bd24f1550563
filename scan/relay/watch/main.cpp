// RelayWatch's entry: the one application object and the class layer's start.
#include "relaywatch_app.h"

relaywatch::CRelayWatchApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
