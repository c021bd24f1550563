// CfgFileLib: the settings file's tree of named objects, its block reader and its writer.
//
// One object is "<object:NAME,type:TYPE,len:N,childobjs:C>" (plus "\n" when N <= 0), then N value bytes
// when C <= 0 or the C children when C > 0, then "<endobj>\n". Value bytes are counted, never parsed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace driverui {

struct CfgObject {
    std::string name;             // UTF-8, at most 127 bytes
    std::string type;             // "null", "string" or "binary"
    int32_t childCount = 0;       // as read from or written to the header
    int32_t length = 0;           // value bytes
    std::vector<BYTE> value;
    CfgObject* parent = nullptr;
    std::vector<std::unique_ptr<CfgObject>> children;
};

// Reads the format from blocks of any size with one state carried across them.
class CfgReader {
public:
    // Objects nest at most this deep; deeper files are not settings files.
    static constexpr int kMaxDepth = 64;

    void feed(std::span<const BYTE> block);
    // The root, or null when no object was read or the bytes broke the format.
    std::unique_ptr<CfgObject> finish();
    // Whether the bytes fed so far end after a whole object: false inside a header or a value, or
    // while an object still waits for its end. finish() keeps what a cut file holds; this tells it.
    bool ended() const { return state_ == State::Outside && rootEnded_ && !failed_; }

private:
    enum class State { Outside, Header, Value };
    void endHeader();
    void fail() { failed_ = true; }

    State state_ = State::Outside;
    std::string header_;
    std::unique_ptr<CfgObject> root_;
    CfgObject* current_ = nullptr;
    int depth_ = 0;
    int64_t valueLeft_ = 0;
    bool failed_ = false;
    bool rootEnded_ = false;
};

// The whole file for a tree.
std::vector<BYTE> ComposeCfgFile(const CfgObject& root);

// The first child named `name` (wide text, compared as UTF-8 byte for byte); none when the parent's
// child count is 0 or less.
CfgObject* FindCfgChild(const CfgObject& parent, std::u16string_view name);

// Appends a child with child count 0 and raises the parent's count.
CfgObject* AddCfgChild(CfgObject& parent, std::u16string_view name, std::string_view type,
                       std::span<const BYTE> value);

// Whether a store may file an object under this name: no '>' and no ",type" (a '>' after "endobj" or
// "childobjs", or a ",type", makes a reader split the header elsewhere and corrupt the file), and the
// name reads back as written.
bool IsStorableCfgName(std::u16string_view name);

// Unlinks a child, lowers the parent's count and releases the child's subtree.
void RemoveCfgChild(CfgObject& parent, const CfgObject* child);

}  // namespace driverui
