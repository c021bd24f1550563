// The process-wide page-size lists.
#include "page_sizes.h"

namespace imgwriter {

PageSizes& pageSizes()
{
    static PageSizes sizes;
    return sizes;
}

}  // namespace imgwriter
