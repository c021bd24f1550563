// The document style and the poster layout of the driver's private settings, in the job record's terms.
#pragma once

#include "render/meta_records.h"
#include "settings_record.h"

namespace driver {

inline meta::DocStyle docStyle(const DrvPrivate& p) { return static_cast<meta::DocStyle>(p.wDocStyle); }

// The two booklet styles: the printer's booklet and the driver's own booklet sheets, whose pages the
// driver keeps and orders itself.
inline bool isBookletStyle(const DrvPrivate& p)
{
    return docStyle(p) == meta::DocStyle::Booklet || docStyle(p) == meta::DocStyle::FifthStyle;
}

inline meta::PosterLayout posterLayout(const DrvPrivate& p) { return static_cast<meta::PosterLayout>(p.wLayoutCode); }

}  // namespace driver
