// setupctl's table of setup routines: each reads its arguments and reports its result and outputs.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace setupctl {

using Args = std::vector<std::string>;

// What a routine reports: "result=<value>", then each output as "name=value", then list records one
// a line with their fields separated by TABs.
struct Report {
    Report(std::string value = {}) : result(std::move(value)) {}

    std::string result;
    std::vector<std::pair<std::string, std::string>> outputs;
    std::vector<std::vector<std::string>> records;

    void output(std::string name, std::string value) { outputs.emplace_back(std::move(name), std::move(value)); }
};

struct Routine {
    std::string usage;     // arguments, for the usage text
    size_t arguments = 0;  // how many it needs at least
    bool needsConfig = true;
    std::function<Report(const Args&)> run;
};

using Routines = std::map<std::string, Routine>;

void addConfigRoutines(Routines& routines);
void addSystemRoutines(Routines& routines);
void addNetRoutines(Routines& routines);
void addWizardRoutines(Routines& routines);
void addWifiRoutines(Routines& routines);
void addUninstallRoutines(Routines& routines);

// The install engine with a printing message sink, and the sandbox state dump.
int install(const Args& args, const std::string& program);
int state();
// The main window's one-key page with its searches, headless: the lists and buttons after N passes.
int onekey(const Args& args, const std::string& program);
// The uninstall engine with the selection page's request and a printing message sink.
int uninstall(const Args& args, const std::string& program);

}  // namespace setupctl
