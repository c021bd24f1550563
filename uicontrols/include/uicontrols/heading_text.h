// The package's heading text, which the dialog texts put in place of "%Text%".
#pragma once

#include "base/types.h"

namespace pugi {
class xml_document;
}

// Reads "/SERTUP_INFO/Headingline/Content" of the package configuration SetupCFG into the
// program-wide heading text, cut to 1,023 UTF-16 units; empty when the element or the document is
// missing. The document comes from the SetupCFG source below.
void ReadHeadingText();

// The program-wide heading text (at most 1,023 units, terminated).
const WCHAR* GetHeadingText();

namespace ps::uicontrols {

// Where ReadHeadingText finds the loaded SetupCFG document: setup's configuration loader installs
// itself here. The answer is null when nothing is loaded; the document must stay alive until
// ReadHeadingText returns.
using SetupCfgSource = const pugi::xml_document* (*)();
void setSetupCfgSource(SetupCfgSource source);

// The heading text of one document (what ReadHeadingText stores).
void readHeadingTextFrom(const pugi::xml_document& document);

}  // namespace ps::uicontrols
