// Driver packages and queues installed in one call each, for tools and tests.
#include "spool/spool_admin.h"

#include <string>

#include "spool/winspool.h"

namespace ps::spool {

bool addDriver(std::u16string_view name, std::u16string_view driverFile, std::u16string_view uiFile)
{
    std::u16string driverName(name), environment = u"Windows x64", driver(driverFile), ui(uiFile);
    std::u16string dependent = driver + u'\0' + ui + u'\0';
    std::u16string datatype = u"RAW";
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = driverName.data();
    info.pEnvironment = environment.data();
    info.pDriverPath = driver.data();
    info.pDataFile = driver.data();
    info.pConfigFile = ui.data();
    info.pDependentFiles = dependent.data();
    info.pDefaultDataType = datatype.data();
    return AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)) != FALSE;
}

bool addQueue(std::u16string_view name, std::u16string_view driver, std::u16string_view port)
{
    std::u16string queueName(name), driverName(driver), portName(port), processor = u"winprint";
    PRINTER_INFO_2W info{};
    info.pPrinterName = queueName.data();
    info.pDriverName = driverName.data();
    info.pPortName = portName.data();
    info.pPrintProcessor = processor.data();
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!printer) return false;
    ClosePrinter(printer);
    return true;
}

}  // namespace ps::spool
