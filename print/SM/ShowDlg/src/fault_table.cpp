#include "showdlg/fault_table.h"

#include <iterator>

namespace {

// In the order the search runs. There is no 8199 and nothing from 8220 to 8223; the last three
// codes carry no text.
constexpr FaultCode FaultCodeTable[] = {
    {8193, u"(FE 0142-01)"}, {8194, u"(FE 0141-00)"}, {8195, u"(FE 0143-00)"}, {8196, u"(FE 0144-00)"},
    {8197, u"(FE 0120-00)"}, {8198, u"(FE 0244-00)"}, {8200, u"(FE 0420-00)"}, {8201, u"(FE 0421-00)"},
    {8202, u"(FE 0904-00)"}, {8203, u"(FE 0905-00)"}, {8204, u"(FE 0134-00)"}, {8205, u"(FE 0906-00)"},
    {8206, u"(FE 0404-00)"}, {8207, u"(FE 0142-03)"}, {8208, u"(FE 0402-00)"}, {8209, u"(FE 0403-00)"},
    {8210, u"(FE 0902-00)"}, {8211, u"(FE 0903-01)"}, {8212, u"(FE 0903-02)"}, {8213, u"(FE 0903-03)"},
    {8214, u"(FE 0903-04)"}, {8215, u"(FE 0903-05)"}, {8216, u"(FE 0300-00)"}, {8217, u"(FE 0280-00)"},
    {8218, u"(FE 0281-00)"}, {8219, u"(FE 0282-00)"}, {8224, u""},             {8225, u""},
    {8226, u""},
};
static_assert(std::size(FaultCodeTable) == 29);

}  // namespace

std::u16string_view FaultCodeText(WORD id)
{
    for (const FaultCode& entry : FaultCodeTable)
        if (entry.id == id) return entry.text;
    return {};
}
