// The settings file's object tree: block reader, writer, and child lookup, addition and removal.
#include "driverui/cfg_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "base/text.h"

namespace driverui {

namespace {

// Reads and writes a tree of named objects, stored as text headers with raw value bytes behind
// them, and edits that tree in memory. CfgReader accepts the file in blocks of whatever size,
// because its state, partial header and remaining value length carry over from one feed() to the
// next; finish() then hands over the tree. The writer walks the tree recursively in the same
// format. Writer and lookup both go by childCount, so adding and removing must change it together
// with the children list. A parent owns its children, and the parent pointer is a plain back
// reference.
constexpr size_t kMaxHeaderText = 255;
constexpr size_t kMaxNameBytes = 127;

// The field between the ':' at or after `pos` and the next ','; advances pos behind the ','.
bool nextField(std::string_view s, size_t& pos, std::string_view& field)
{
    // The label before the ':' is not checked. For "type:bin,len:4," and pos 0 the field is "bin"
    // and pos becomes 9. On failure pos and field are unchanged.
    size_t colon = s.find(':', pos);
    if (colon == std::string_view::npos) return false;
    size_t comma = s.find(',', colon + 1);
    if (comma == std::string_view::npos) return false;
    field = s.substr(colon + 1, comma - colon - 1);
    pos = comma + 1;
    return true;
}

bool parseNumber(std::string_view text, int32_t& value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number within range: "" and "12a" fail, while "-3" passes, so
    // callers can meet negative lengths and counts.
    return ec == std::errc() && end == text.data() + text.size();
}

// Adding and looking up both pass through this cut, so a name over 127 bytes is still found by its
// full form, and names that differ only beyond the cut share one key.
std::string nameBytes(std::u16string_view name)
{
    std::string utf8 = ps::to_utf8(name);
    if (utf8.size() > kMaxNameBytes) utf8.resize(kMaxNameBytes);
    return utf8;
}

void compose(const CfgObject& object, std::vector<BYTE>& out)
{
    // The value of an object with children is not written, so its header must not announce one: a
    // reader would take the children's first bytes for it and lose them.
    const int32_t length = object.childCount > 0 ? 0 : object.length;
    char header[kMaxHeaderText + 64];
    int n = std::snprintf(header, sizeof header, "<%s:%s,%s:%s,%s:%d,%s:%d>", "object", object.name.c_str(), "type",
                          object.type.c_str(), "len", length, "childobjs", object.childCount);
    // snprintf returns the length it wanted, so the minimum keeps the copy inside the buffer and
    // leaves out the closing zero.
    out.insert(out.end(), header, header + std::min<size_t>(n, sizeof header - 1));
    // The newline is written only when no value follows, because the reader would take it for the
    // value's first byte. An empty leaf "a" of type "null" becomes
    // "<object:a,type:null,len:0,childobjs:0>", a newline and "<endobj>".
    if (length <= 0) out.push_back('\n');
    if (object.childCount <= 0) {
        size_t bytes = length > 0 ? std::min<size_t>(length, object.value.size()) : 0;
        out.insert(out.end(), object.value.begin(), object.value.begin() + bytes);
    } else {
        for (const auto& child : object.children) compose(*child, out);
    }
    static constexpr std::string_view kEnd = "<endobj>\n";
    out.insert(out.end(), kEnd.begin(), kEnd.end());
}

}  // namespace

void CfgReader::feed(std::span<const BYTE> block)
{
    for (size_t i = 0; i < block.size() && !failed_; ++i) {
        BYTE b = block[i];
        switch (state_) {
        case State::Outside:
            // Other bytes between objects, such as the writer's newlines, are skipped.
            if (b == '<') {
                header_.clear();
                state_ = State::Header;
            }
            break;
        case State::Header:
            // A '>' inside a name or type does not end the header: only one after the last field does.
            if (b == '>' && (header_.find("childobjs") != std::string::npos ||
                             header_.find("endobj") != std::string::npos)) {
                // The state is reset before endHeader(), which may switch it to Value; the other
                // order would lose that value.
                state_ = State::Outside;
                endHeader();
            } else if (header_.size() >= kMaxHeaderText) {
                fail();
            } else {
                header_.push_back(static_cast<char>(b));
            }
            break;
        case State::Value: {
            // A value may span blocks: with 10 bytes left and 4 in this block, 4 are taken and the
            // next feed() continues with 6.
            size_t take = static_cast<size_t>(std::min<int64_t>(valueLeft_, block.size() - i));
            current_->value.insert(current_->value.end(), block.begin() + i, block.begin() + i + take);
            valueLeft_ -= take;
            // The loop's own ++i accounts for the last byte taken.
            i += take - 1;
            if (valueLeft_ == 0) state_ = State::Outside;
            break;
        }
        }
    }
}

void CfgReader::endHeader()
{
    std::string_view text = header_;
    if (text.starts_with("endobj")) {
        // The root has no parent, so its end leaves current_ on it. An end mark before the first
        // object is ignored.
        if (current_ && current_->parent) {
            current_ = current_->parent;
            --depth_;
        } else if (current_) {
            rootEnded_ = true;
        }
        return;
    }
    if (!text.starts_with("object")) return fail();
    // nextField needs a closing comma, which the last field lacks.
    std::string s = header_ + ",";
    std::string_view v = s;
    size_t colon = v.find(':');
    // The name runs to ",type" and not to the first comma, so a name such as "a,b" is read whole.
    size_t nameEnd = colon == std::string_view::npos ? colon : v.find(",type", colon + 1);
    if (nameEnd == std::string_view::npos || nameEnd - colon - 1 > kMaxNameBytes) return fail();
    auto object = std::make_unique<CfgObject>();
    object->name = std::string(v.substr(colon + 1, nameEnd - colon - 1));
    size_t pos = nameEnd + 1;
    std::string_view type, len, count;
    if (!nextField(v, pos, type) || !nextField(v, pos, len) || !nextField(v, pos, count)) return fail();
    if (type.size() > kMaxNameBytes || !parseNumber(len, object->length) || !parseNumber(count, object->childCount))
        return fail();
    object->type = std::string(type);

    // The raw pointer is needed because ownership moves into the tree before current_ is set.
    CfgObject* added = object.get();
    if (!root_) {
        root_ = std::move(object);
        depth_ = 1;
    } else {
        // The root counts as depth 1. The limit also bounds the recursion of compose() for trees
        // read from a file.
        if (depth_ >= kMaxDepth) return fail();
        object->parent = current_;
        current_->children.push_back(std::move(object));
        ++depth_;
    }
    current_ = added;
    if (added->length > 0) {
        valueLeft_ = added->length;
        state_ = State::Value;
    }
}

std::unique_ptr<CfgObject> CfgReader::finish()
{
    // A value cut short by the end of the file keeps the bytes that are there.
    if (state_ == State::Value && current_) current_->length = static_cast<int32_t>(current_->value.size());
    if (failed_) return nullptr;
    // The root is moved out, so a second call returns null, as does input without an object.
    return std::move(root_);
}

std::vector<BYTE> ComposeCfgFile(const CfgObject& root)
{
    std::vector<BYTE> out;
    compose(root, out);
    return out;
}

CfgObject* FindCfgChild(const CfgObject& parent, std::u16string_view name)
{
    if (parent.childCount <= 0) return nullptr;
    std::string key = nameBytes(name);
    // Only direct children are compared, byte for byte, and the first of several equal names wins.
    // The parent keeps ownership of the result.
    for (const auto& child : parent.children)
        if (child->name == key) return child.get();
    return nullptr;
}

CfgObject* AddCfgChild(CfgObject& parent, std::u16string_view name, std::string_view type,
                       std::span<const BYTE> value)
{
    // No search for an existing child is made, so a second child of the same name stays hidden
    // from lookup behind the first.
    auto child = std::make_unique<CfgObject>();
    child->name = nameBytes(name);
    child->type = std::string(type);
    child->value.assign(value.begin(), value.end());
    child->length = static_cast<int32_t>(value.size());
    child->parent = &parent;
    parent.children.push_back(std::move(child));
    ++parent.childCount;
    return parent.children.back().get();
}

bool IsStorableCfgName(std::u16string_view name)
{
    std::string utf8 = ps::to_utf8(name);
    // A longer name would be cut when stored, and compose() prints the name as a C string, which
    // ends at a zero byte.
    if (utf8.size() > kMaxNameBytes || utf8.find('\0') != std::string::npos) return false;
    // A user-typed name with '>' or ",type" is refused outright, even where this reader would split it
    // right: a header is only as safe as the least careful reader of the file.
    if (utf8.find('>') != std::string::npos || utf8.find(",type") != std::string::npos) return false;
    // The remaining check is a round trip: the name is written in an empty object and must come
    // back unchanged from the reader.
    CfgObject probe;
    probe.name = utf8;
    probe.type = "null";
    std::vector<BYTE> file = ComposeCfgFile(probe);
    CfgReader reader;
    reader.feed(file);
    auto back = reader.finish();
    return back && back->name == utf8 && back->children.empty();
}

void RemoveCfgChild(CfgObject& parent, const CfgObject* child)
{
    auto it = std::find_if(parent.children.begin(), parent.children.end(),
                           [&](const auto& c) { return c.get() == child; });
    if (it == parent.children.end()) return;
    // This destroys the child with its whole subtree, so the caller's pointer is dead afterwards.
    // Matching is by address, and a stranger changes nothing.
    parent.children.erase(it);
    --parent.childCount;
}

}  // namespace driverui
