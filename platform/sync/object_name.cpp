// Names of named kernel objects: the "Local\" and "Global\" namespaces.
#include "object_name.h"

#include "base/errors.h"

namespace ps::sync {

std::optional<ObjectName> parseObjectName(std::u16string_view text)
{
    if (text.size() > static_cast<size_t>(MAX_PATH)) return fail(std::optional<ObjectName>(), ERROR_FILENAME_EXCED_RANGE);
    ObjectName result;
    constexpr std::u16string_view local = u"Local\\", global = u"Global\\";
    // The namespace prefixes are matched exactly, as the object manager does.
    if (text.substr(0, local.size()) == local) {
        text.remove_prefix(local.size());
    } else if (text.substr(0, global.size()) == global) {
        text.remove_prefix(global.size());
        result.global = true;
    }
    // Any further "\" names an object directory that does not exist. Printer names ("\\server\queue")
    // used as mutex names rely on this failure.
    if (text.find(u'\\') != std::u16string_view::npos || text.empty())
        return fail(std::optional<ObjectName>(), ERROR_PATH_NOT_FOUND);
    result.name = text;
    return result;
}

}  // namespace ps::sync
