// Services, the spooler's files and the machine restart: the still-image service, the spooler's
// restart, the driver files removed with the spooler stopped, the print processor file, the reboot.
#pragma once

namespace ps::setup {

// Starts "stisvc" when it is stopped. False when the service is missing or disabled; true otherwise
// (also when the service manager cannot be opened).
bool StartStiService();
// Stops and starts "spooler" when it is running; a stopped spooler is left alone.
void RestartSpooler();
// The uninstall's driver removal; 1 done, 0 when the spooler could not be stopped.
int RemoveDriverFiles();
// Copies the print processor ("Pro") from the printer driver folder into the print processor folder.
void CopyPrintProcessorFile();
// Enables the shutdown privilege and restarts Windows at once; 1, or 0 when the version or the token
// cannot be read.
int RebootSystem();

}  // namespace ps::setup
