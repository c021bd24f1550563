// The GDI object table: pens, brushes, fonts, bitmaps, regions and device contexts behind their handles.
#pragma once

#include <memory>

#include "base/types.h"

namespace ps::gdi {

enum class ObjectKind { Pen, ExtPen, Brush, Font, Bitmap, Region, Dc, MemoryDc };

class GdiObject {
public:
    explicit GdiObject(ObjectKind kind) : kind_(kind) {}
    virtual ~GdiObject() = default;
    ObjectKind kind() const { return kind_; }
    // Stock objects are never deleted. Other objects may be deleted while selected: the handle dies,
    // the DC keeps its reference until something else is selected.
    bool stock = false;
    // The resource id of a bitmap loaded from a module by number (0: none), for the UI test driver.
    WORD resourceId = 0;

private:
    ObjectKind kind_;
};

// Registers an object; its handle is its address, checked against the table on every use.
HGDIOBJ insertObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> lookupObject(HGDIOBJ handle);
bool removeObject(HGDIOBJ handle);

template <class T>
std::shared_ptr<T> lookupAs(HGDIOBJ handle)
{
    return std::dynamic_pointer_cast<T>(lookupObject(handle));
}

template <class H>
H handleOf(const GdiObject* object)
{
    return reinterpret_cast<H>(const_cast<GdiObject*>(object));
}

}  // namespace ps::gdi
