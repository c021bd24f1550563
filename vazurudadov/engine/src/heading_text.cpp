// The heading text is the UI controls' one value: their ReadHeadingText reads it from the document
// that the configuration loader hands them (setup_cfg.cpp), and their dialog texts use it as setup does.
#include "setup/common.h"
#include "uicontrols/heading_text.h"

namespace ps::setup {

std::u16string headingText() { return GetHeadingText(); }

}  // namespace ps::setup
