// Setting up a tool's print queue in the sandbox.
#include "jobsetup/queue_setup.h"

#include <system_error>

#include "base/errors.h"
#include "base/text.h"
#include "fs/paths.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"

namespace jobsetup {

// Builds a working print queue from driver files on the host. setUpQueue prepares the sandbox
// root, has installModule copy each module into the driver folder, and then registers driver, port
// and queue in that order. The Windows names installModule returns are what the driver
// registration receives, so the copying must come first. A failed step ends the setup with a
// message, and what earlier steps did is not undone.
std::u16string installModule(const std::filesystem::path& hostFile, const std::string& windowsName)
{
    // "Abc.dll.so" yields the Windows name "Abc.dll", and the copy gets ".so" added again. A name
    // passed in is used unchanged.
    std::string name = windowsName.empty() ? hostFile.filename().string() : windowsName;
    if (windowsName.empty() && name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
        name.resize(name.size() - 3);
    const std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
    auto target = ps::fs::toHostPath(folder + ps::to_utf16(name) + u".so");
    std::error_code ec;
    if (!target || !std::filesystem::copy_file(hostFile, *target, std::filesystem::copy_options::overwrite_existing, ec))
        return {};
    // The module's companions built beside it, its resource libraries "<stem>*.dll.so", go with it: a
    // UI module looks for them in its own folder.
    if (windowsName.empty()) {
        // The stem ends at the first dot: "Abc.dll" gives "Abc", so a sibling "AbcRes.dll.so" is
        // taken along while "Xyz.dll.so" is not.
        std::string stem = name.substr(0, name.find('.'));
        for (const auto& entry : std::filesystem::directory_iterator(hostFile.parent_path(), ec)) {
            std::string sibling = entry.path().filename().string();
            if (sibling != hostFile.filename().string() && sibling.rfind(stem, 0) == 0 && sibling.ends_with(".dll.so"))
                std::filesystem::copy_file(entry.path(), target->parent_path() / sibling,
                                           std::filesystem::copy_options::overwrite_existing, ec);
        }
    }
    return ps::to_utf16(name);
}

bool setUpQueue(const QueueSetup& setup, std::string* error)
{
    auto fail = [&](std::string what) {
        *error = std::move(what) + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    };
    if (!ps::fs::initRoot())
        return fail("cannot initialise the sandbox root");
    const std::u16string driver = installModule(setup.driverModule);
    const std::u16string ui = installModule(setup.uiModule);
    if (driver.empty() || ui.empty())
        return fail("cannot copy the driver package into the driver folder");
    // A module with a name of its own is copied alone; the search for companions runs only when
    // the name is empty.
    for (const auto& [file, name] : setup.extraModules)
        if (installModule(file, name).empty())
            return fail("cannot copy " + file.string() + " into the driver folder");

    // A queue left by an earlier run goes first, so the new package is the one it uses.
    std::u16string queue = setup.queue;
    HANDLE old = nullptr;
    // Opening fails when there is no such queue, and then there is nothing to remove. Deleting
    // does not release the handle, so it is closed as well.
    if (OpenPrinterW(queue.data(), &old, nullptr)) {
        DeletePrinter(old);
        ClosePrinter(old);
    }
    // The queue refers to the driver by name, so the driver has to be added before it.
    if (!ps::spool::addDriver(setup.driverName, driver, ui))
        return fail("cannot add the driver package");
    ps::spool::PortKind kind;
    // A port of kind File, or one whose name is not recognised, goes to addQueue without being
    // added first.
    if (ps::spool::kindFromName(setup.port, kind) && kind != ps::spool::PortKind::File)
        ps::spool::addPort({setup.port, kind});
    if (!ps::spool::addQueue(setup.queue, setup.driverName, setup.port))
        return fail("cannot add the queue");
    return true;
}

}  // namespace jobsetup
