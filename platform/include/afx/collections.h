// CArray, CList, CMap, CStringArray and CStringList: the class library's collection interfaces over
// standard containers. POSITION is an opaque cursor into a CList or a CMap.
#pragma once

#include <list>
#include <map>
#include <vector>

#include "afx/string.h"
#include "base/types.h"

using POSITION = struct __POSITION*;

// Puts index, cursor and key interfaces over a standard vector, list and map. CArray checks the
// index when reading or setting an element, but not when inserting or removing. CList and CMap
// hand out a POSITION that is really the address of a stored entry; it stays good while other
// entries come and go, because list and map nodes do not move, and ends when its own entry is
// removed. Null stands for no position, so walks run until the cursor becomes null.
template <class T, class ARG = const T&>
class CArray {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(v_.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    // -1 for an empty array, so a loop up to and including this bound does not run.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return v_.empty(); }
    void SetSize(INT_PTR size) { v_.resize(static_cast<size_t>(size)); }
    INT_PTR Add(ARG item)
    {
        v_.push_back(item);
        return GetSize() - 1;
    }
    // The vector's at() throws std::out_of_range for a bad index; a negative one turns into a huge
    // unsigned value and is caught the same way.
    const T& GetAt(INT_PTR i) const { return v_.at(static_cast<size_t>(i)); }
    T& ElementAt(INT_PTR i) { return v_.at(static_cast<size_t>(i)); }
    void SetAt(INT_PTR i, ARG item) { v_.at(static_cast<size_t>(i)) = item; }
    void SetAtGrow(INT_PTR i, ARG item)
    {
        // Setting index 4 in an array of 2 grows it to 5, with value-initialised elements at 2 and
        // 3.
        if (i >= GetSize()) SetSize(i + 1);
        SetAt(i, item);
    }
    void InsertAt(INT_PTR i, ARG item, INT_PTR count = 1)
    {
        // Inserting past the end first fills the gap: index 5 in an array of 3 makes it 5 long,
        // then the item lands at 5.
        if (i > GetSize()) SetSize(i);
        v_.insert(v_.begin() + i, static_cast<size_t>(count), item);
    }
    // Nothing is checked here: i and i + count must both lie within the array.
    void RemoveAt(INT_PTR i, INT_PTR count = 1) { v_.erase(v_.begin() + i, v_.begin() + i + count); }
    void RemoveAll() { v_.clear(); }
    T* GetData() { return v_.data(); }
    const T* GetData() const { return v_.data(); }
    T& operator[](INT_PTR i) { return ElementAt(i); }
    const T& operator[](INT_PTR i) const { return GetAt(i); }
    auto begin() { return v_.begin(); }
    auto end() { return v_.end(); }
    auto begin() const { return v_.begin(); }
    auto end() const { return v_.end(); }

private:
    std::vector<T> v_;
};

template <class T, class ARG = const T&>
class CList {
    struct Entry;
    using Entries = std::list<Entry>;
    struct Entry {
        T value;
        // The entry's own place in the list. It lets a POSITION, which is only an address, be
        // turned back into an iterator without a search.
        typename Entries::iterator self;
    };

public:
    INT_PTR GetCount() const { return static_cast<INT_PTR>(l_.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    bool IsEmpty() const { return l_.empty(); }
    POSITION AddHead(ARG item) { return place(l_.begin(), item); }
    POSITION AddTail(ARG item) { return place(l_.end(), item); }
    // A null position means the head here and the tail in InsertAfter.
    POSITION InsertBefore(POSITION pos, ARG item) { return place(pos ? at(pos) : l_.begin(), item); }
    POSITION InsertAfter(POSITION pos, ARG item) { return place(pos ? std::next(at(pos)) : l_.end(), item); }
    T& GetHead() { return l_.front().value; }
    T& GetTail() { return l_.back().value; }
    T RemoveHead()
    {
        // Copied out before the node is destroyed. The list must not be empty.
        T v = l_.front().value;
        l_.pop_front();
        return v;
    }
    T RemoveTail()
    {
        T v = l_.back().value;
        l_.pop_back();
        return v;
    }
    void RemoveAt(POSITION pos) { l_.erase(at(pos)); }
    void RemoveAll() { l_.clear(); }
    POSITION GetHeadPosition() const { return l_.empty() ? nullptr : toPosition(l_.front()); }
    POSITION GetTailPosition() const { return l_.empty() ? nullptr : toPosition(l_.back()); }
    // The item at `pos`; `pos` moves to the next one (null after the last).
    T& GetNext(POSITION& pos)
    {
        auto it = at(pos);
        auto next = std::next(it);
        // The cursor moves on before the item is returned, so the caller may remove the entry just
        // visited and continue the walk.
        pos = next == l_.end() ? nullptr : toPosition(*next);
        return it->value;
    }
    T& GetPrev(POSITION& pos)
    {
        auto it = at(pos);
        pos = it == l_.begin() ? nullptr : toPosition(*std::prev(it));
        return it->value;
    }
    T& GetAt(POSITION pos) { return at(pos)->value; }
    void SetAt(POSITION pos, ARG item) { at(pos)->value = item; }
    POSITION Find(ARG item, POSITION after = nullptr) const
    {
        // The search begins behind `after`, so passing back the last match finds the next one
        // rather than the same one again.
        auto it = after ? std::next(at(after)) : l_.begin();
        for (; it != l_.end(); ++it)
            if (it->value == item) return toPosition(*it);
        return nullptr;
    }
    POSITION FindIndex(INT_PTR index) const
    {
        if (index < 0 || index >= GetCount()) return nullptr;
        // Walks from the head, so the cost grows with the index.
        return toPosition(*std::next(l_.begin(), index));
    }

private:
    static POSITION toPosition(const Entry& e) { return reinterpret_cast<POSITION>(const_cast<Entry*>(&e)); }
    static typename Entries::iterator at(POSITION pos) { return reinterpret_cast<Entry*>(pos)->self; }
    POSITION place(typename Entries::iterator where, ARG item)
    {
        // The iterator exists only once the node does, so the entry goes in with an empty one that
        // is filled in straight after.
        auto it = l_.insert(where, Entry{item, {}});
        it->self = it;
        return toPosition(*it);
    }
    // Mutable so that const methods such as Find get plain iterators, the type that at() returns.
    mutable Entries l_;
};

// Ordered by key, so a walk with GetStartPosition/GetNextAssoc is repeatable.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
public:
    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    bool IsEmpty() const { return m_.empty(); }
    BOOL Lookup(ARG_KEY key, VALUE& value) const
    {
        auto it = m_.find(key);
        if (it == m_.end()) return FALSE;
        // Written only when the key is found; otherwise the caller's value keeps what it held.
        value = it->second;
        return TRUE;
    }
    // Replaces the value of a key already present. A new key first gets a default-made value, so
    // VALUE needs a default constructor.
    void SetAt(ARG_KEY key, ARG_VALUE value) { m_[key] = value; }
    // Inserts an empty entry for a new key, as the class library does.
    VALUE& operator[](ARG_KEY key) { return m_[key]; }
    BOOL RemoveKey(ARG_KEY key) { return m_.erase(key) ? TRUE : FALSE; }
    void RemoveAll() { m_.clear(); }
    POSITION GetStartPosition() const { return m_.empty() ? nullptr : toPosition(*m_.begin()); }
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const
    {
        auto* entry = reinterpret_cast<const typename Map::value_type*>(pos);
        key = entry->first;
        value = entry->second;
        // The entry is looked up again by its key, since its address alone gives no iterator to
        // step from. The cursor must not be null on entry.
        auto next = std::next(m_.find(entry->first));
        pos = next == m_.end() ? nullptr : toPosition(*next);
    }

private:
    using Map = std::map<KEY, VALUE>;
    static POSITION toPosition(const typename Map::value_type& e)
    {
        return reinterpret_cast<POSITION>(const_cast<typename Map::value_type*>(&e));
    }
    Map m_;
};

using CStringArray = CArray<CString, const WCHAR*>;
using CStringList = CList<CString, const CString&>;
