// The wizard's own rules that stand apart from its windows: the typed-address check of the address
// page and the choice of the resource-library suffix.
#include "base/text.h"
#include "routines.h"
#include "wizard/network_pages.h"
#include "wizard/services.h"

namespace setupctl {

void addWizardRoutines(Routines& routines)
{
    // With more than one text: a record per text (the text, a TAB, 1 or 0) after the first's result.
    routines["IsTypedAddressValid"] = {"TEXT [TEXT...]", 1, false, [](const Args& a) {
                                           auto valid = [](const std::string& text) { return wizard::IsTypedAddressValid(ps::to_utf16(text)) ? "1" : "0"; };
                                           Report r{valid(a[0])};
                                           if (a.size() > 1)
                                               for (const auto& text : a) r.records.push_back({text, valid(text)});
                                           return r;
                                       }};
    routines["ChooseSuffix"] = {"LANGUAGE", 1, true, [](const Args& a) {
                                    Report r{"0"};
                                    r.output("suffix", ps::to_utf8(ChooseSuffixFor(ps::to_utf16(a[0]))));
                                    return r;
                                }};
}

}  // namespace setupctl
