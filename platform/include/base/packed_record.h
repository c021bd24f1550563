// Typed fields of packed records that cross a library, file or wire boundary: each field knows its
// type, offset, width, byte order and name, so a record is declared once and read and written only
// through that declaration. Header-only.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "base/endian.h"

namespace ps {

// A field's name as a template argument: the dump tools print fields by the names declared here.
template <std::size_t N>
struct FieldName {
    char text[N];
    constexpr FieldName(const char (&s)[N]) { std::copy_n(s, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

enum class ByteOrder { Little, Big };

// What a field holds, for readers that walk a record's fields (the dump tools).
enum class FieldKind { Number, Pointer, Text, WideText, Bytes, Array, Reserved, Record };

// One integer (pointer, or IEEE floating-point) field: its type, where it starts and where it ends.
template <typename T, std::size_t Offset, FieldName Name, std::size_t Width = sizeof(T),
          ByteOrder Order = ByteOrder::Little>
struct Field {
    using type = T;
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t width = Width;
    static constexpr std::size_t end = Offset + Width;
    static constexpr std::string_view name = Name.view();
    static constexpr FieldKind kind = std::is_pointer_v<T> ? FieldKind::Pointer : FieldKind::Number;
    static_assert(Width == 1 || Width == 2 || Width == 4 || Width == 8);
    // A floating-point field is the IEEE bit pattern of its own width.
    static_assert(!std::is_floating_point_v<T> || (std::is_same_v<T, float> && Width == 4) ||
                  (std::is_same_v<T, double> && Width == 8));

    static T read(const std::uint8_t* record)
    {
        const std::uint8_t* p = record + Offset;
        std::uint64_t raw;
        if constexpr (Width == 1)
            raw = *p;
        else if constexpr (Width == 2)
            raw = Order == ByteOrder::Little ? ps::le16(p) : ps::be16(p);
        else if constexpr (Width == 4)
            raw = Order == ByteOrder::Little ? ps::le32(p) : ps::be32(p);
        else
            raw = Order == ByteOrder::Little ? ps::le64(p) : ps::be64(p);
        if constexpr (std::is_pointer_v<T>)
            return reinterpret_cast<T>(static_cast<std::uintptr_t>(raw));
        else if constexpr (std::is_same_v<T, float>)
            return std::bit_cast<float>(static_cast<std::uint32_t>(raw));
        else if constexpr (std::is_same_v<T, double>)
            return std::bit_cast<double>(raw);
        else
            return static_cast<T>(raw);
    }
    static void write(std::uint8_t* record, T value)
    {
        std::uint8_t* p = record + Offset;
        std::uint64_t raw;
        if constexpr (std::is_pointer_v<T>)
            raw = reinterpret_cast<std::uintptr_t>(value);
        else if constexpr (std::is_same_v<T, float>)
            raw = std::bit_cast<std::uint32_t>(value);
        else if constexpr (std::is_same_v<T, double>)
            raw = std::bit_cast<std::uint64_t>(value);
        else
            raw = static_cast<std::uint64_t>(value);
        if constexpr (Width == 1)
            *p = static_cast<std::uint8_t>(raw);
        else if constexpr (Width == 2)
            Order == ByteOrder::Little ? ps::put_le16(p, static_cast<std::uint16_t>(raw))
                                       : ps::put_be16(p, static_cast<std::uint16_t>(raw));
        else if constexpr (Width == 4)
            Order == ByteOrder::Little ? ps::put_le32(p, static_cast<std::uint32_t>(raw))
                                       : ps::put_be32(p, static_cast<std::uint32_t>(raw));
        else
            Order == ByteOrder::Little ? ps::put_le64(p, raw) : ps::put_be64(p, raw);
    }
};

// A big-endian integer field.
template <typename T, std::size_t Offset, FieldName Name>
using BigField = Field<T, Offset, Name, sizeof(T), ByteOrder::Big>;

// Pointers cross the boundary as 8 bytes: every library of the suite is 64-bit.
template <std::size_t Offset, FieldName Name, typename T = std::uint8_t*>
using PointerField = Field<T, Offset, Name, 8>;

// A run of bytes: text in the system code page, UTF-16 text, or plain bytes.
template <std::size_t Offset, std::size_t Width, FieldName Name, FieldKind Kind = FieldKind::Bytes>
struct ByteField {
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t width = Width;
    static constexpr std::size_t end = Offset + Width;
    static constexpr std::string_view name = Name.view();
    static constexpr FieldKind kind = Kind;

    static const std::uint8_t* at(const std::uint8_t* record) { return record + Offset; }
    static std::uint8_t* at(std::uint8_t* record) { return record + Offset; }
    // Copies up to Width bytes in; the rest of the field is left as it is.
    static void write(std::uint8_t* record, const void* bytes, std::size_t count)
    {
        std::memcpy(record + Offset, bytes, std::min(count, Width));
    }
};
template <std::size_t Offset, std::size_t Width, FieldName Name>
using TextField = ByteField<Offset, Width, Name, FieldKind::Text>;
template <std::size_t Offset, std::size_t Width, FieldName Name>
using WideTextField = ByteField<Offset, Width, Name, FieldKind::WideText>;

// Bytes whose meaning is not known or that the sender fills with a constant; named by offset.
template <std::size_t Offset, std::size_t Width>
struct Reserved {
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t width = Width;
    static constexpr std::size_t end = Offset + Width;
    static constexpr std::string_view name = "reserved";
    static constexpr FieldKind kind = FieldKind::Reserved;
};

// Count integers of one width one after another.
template <typename T, std::size_t Offset, std::size_t Count, FieldName Name, ByteOrder Order = ByteOrder::Little>
struct ArrayField {
    using type = T;
    using element0 = Field<T, Offset, Name, sizeof(T), Order>;
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t count = Count;
    static constexpr std::size_t width = sizeof(T) * Count;
    static constexpr std::size_t end = Offset + width;
    static constexpr std::string_view name = Name.view();
    static constexpr FieldKind kind = FieldKind::Array;

    static T read(const std::uint8_t* record, std::size_t i) { return element0::read(record + i * sizeof(T)); }
    static void write(std::uint8_t* record, std::size_t i, T value) { element0::write(record + i * sizeof(T), value); }
};

// A record inside a record, at a fixed offset.
template <typename Record, std::size_t Offset, FieldName Name>
struct SubRecord {
    using record = Record;
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t width = Record::size;
    static constexpr std::size_t end = Offset + Record::size;
    static constexpr std::string_view name = Name.view();
    static constexpr FieldKind kind = FieldKind::Record;

    static const std::uint8_t* at(const std::uint8_t* outer) { return outer + Offset; }
    static std::uint8_t* at(std::uint8_t* outer) { return outer + Offset; }
};

// A field of a sub-record, addressed from the outer record: the offset comes from both declarations.
template <typename Sub, typename F>
struct In : F {
    static constexpr std::size_t offset = Sub::offset + F::offset;
    static constexpr std::size_t end = Sub::offset + F::end;

    static typename F::type read(const std::uint8_t* outer) { return F::read(outer + Sub::offset); }
    static void write(std::uint8_t* outer, typename F::type value) { F::write(outer + Sub::offset, value); }
};

// The fields of a record in offset order, for layout checks and for walking them.
template <typename... Fields>
struct FieldList {
    template <typename Visit>
    static void forEach(Visit&& visit)
    {
        (visit.template operator()<Fields>(), ...);
    }
    // Each field starts where the one before it ends, so the layout has no gap and no overlap.
    static constexpr bool tiles(std::size_t size)
    {
        std::size_t at = 0;
        bool ok = true;
        ((ok = ok && Fields::offset == at, at = Fields::end), ...);
        return ok && at == size;
    }
};

// A packed record of Size bytes held by value, with typed access to its fields.
template <std::size_t Size>
struct PackedRecord {
    static constexpr std::size_t size = Size;
    std::uint8_t bytes[Size];

    template <typename F>
    typename F::type get() const
    {
        static_assert(F::end <= Size);
        return F::read(bytes);
    }
    template <typename F>
    void set(typename F::type value)
    {
        static_assert(F::end <= Size);
        F::write(bytes, value);
    }
};

// Each field starts where the one before it ends (for records whose fields are listed in place).
template <typename... Fields>
constexpr bool tiles(std::size_t size)
{
    return FieldList<Fields...>::tiles(size);
}

}  // namespace ps
