// ScanBench's entry: the one application object and the class layer's start.
#include "scanbench_app.h"

scanbench::CScanBenchApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
