// The GDI object table behind the handles.
#include "gdi_object.h"

#include <mutex>
#include <unordered_map>

namespace ps::gdi {
namespace {

struct Table {
    std::mutex lock;
    std::unordered_map<HGDIOBJ, std::shared_ptr<GdiObject>> objects;
};

Table& table()
{
    static Table* t = new Table;  // outlives every static destructor that may still delete objects
    return *t;
}

}  // namespace

HGDIOBJ insertObject(std::shared_ptr<GdiObject> object)
{
    HGDIOBJ handle = object.get();
    std::lock_guard guard(table().lock);
    table().objects.emplace(handle, std::move(object));
    return handle;
}

std::shared_ptr<GdiObject> lookupObject(HGDIOBJ handle)
{
    std::lock_guard guard(table().lock);
    auto it = table().objects.find(handle);
    return it == table().objects.end() ? nullptr : it->second;
}

bool removeObject(HGDIOBJ handle)
{
    std::shared_ptr<GdiObject> doomed;  // released outside the lock: a DC's destructor looks objects up
    std::lock_guard guard(table().lock);
    auto it = table().objects.find(handle);
    if (it == table().objects.end())
        return false;
    doomed = std::move(it->second);
    table().objects.erase(it);
    return true;
}

void setResourceId(HGDIOBJ object, WORD id)
{
    if (auto found = lookupObject(object))
        found->resourceId = id;
}

WORD resourceIdOf(HGDIOBJ object)
{
    auto found = lookupObject(object);
    return found ? found->resourceId : 0;
}

}  // namespace ps::gdi
