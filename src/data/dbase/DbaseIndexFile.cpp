#include "data/dbase/DbaseIndexFile.h"

#include "data/dbase/DbaseKeyExpression.h"
#include "data/dbase/DbaseMessages.h"
#include "platform/Error.h"

#include <algorithm>

namespace tabwell::data::dbase {

namespace {

constexpr size_t kMdxTagTable = 544; // 0x220
constexpr size_t kMdxPage = 512;     // tag header pages count in 512-byte units
constexpr size_t kMaxTags = 48;
constexpr size_t kTagExpression = 0x18; // key expression in a tag header (and in an .NDX header)
constexpr size_t kTagExpressionMax = 220;
constexpr size_t kNdxExpressionMax = 488;
constexpr size_t kTagForFlag = 0xF5;        // 1: the tag has a FOR condition
constexpr size_t kTagForExpression = 0x2FA; // the FOR condition in a tag header (762)

// Text up to the first NUL inside [p, p + max), without surrounding blanks.
std::string ZeroText(const uint8_t* p, size_t max)
{
    size_t n = 0;
    while (n < max && p[n] != 0)
        ++n;
    size_t begin = 0;
    while (begin < n && p[begin] == ' ')
        ++begin;
    while (n > begin && p[n - 1] == ' ')
        --n;
    return std::string(reinterpret_cast<const char*>(p + begin), n - begin);
}

void FillFromExpression(IndexDef& index, const std::vector<FieldDef>& fields)
{
    KeyExpression key = ParseKeyExpression(index.expression, fields);
    index.computable = key.computable;
    index.caseInsensitive = key.caseInsensitive;
    index.fields = key.fields;
    index.computedKey = key.computed;
    index.fieldNames.clear();
    for (size_t i = 0; i < key.fields.size(); ++i) {
        if (i > 0)
            index.fieldNames += ';';
        index.fieldNames += fields[static_cast<size_t>(key.fields[i])].name;
    }
    // An expression the engine cannot evaluate still shows what it is.
    if (!key.computable)
        index.fieldNames = index.expression;
}

// A FOR condition restricts a tag to the records it holds for. Records marked deleted are hidden anyway, so
// ".NOT. DELETED()" (what dBASE tools write by default) changes nothing; ".FALSE." leaves the tag empty.
// Any other condition the engine cannot evaluate, and the message names it.
void ApplyForCondition(const ByteView& mdx, uint64_t header, IndexDef& index)
{
    if (header + kTagForExpression < mdx.Size()) {
        const size_t room = std::min<uint64_t>(kTagExpressionMax, mdx.Size() - header - kTagForExpression);
        index.forExpression = ZeroText(mdx.Data() + header + kTagForExpression, room);
    }
    if (ForConditionKeepsLiveRecords(index.forExpression))
        return;
    if (ForConditionKeepsNone(index.forExpression)) {
        index.emptyOrder = true;
        return;
    }
    if (index.computable)
        index.refusal = messages::UnsupportedForCondition(index.name, index.forExpression);
    index.computable = false;
}

} // namespace

std::vector<IndexDef> ReadMdxIndexes(const ByteView& mdx, const std::vector<FieldDef>& fields)
{
    if (mdx.Size() < kMdxTagTable)
        throw FormatError(mdx.Name(), 0, messages::IndexFileTooShort());
    const uint8_t* d = mdx.Data();
    // 0x1A: length of a tag-table entry (32; longer in level-7 files); 0x1C: u16 tags in use.
    size_t entryLength = d[0x1A] == 0 ? 32 : d[0x1A];
    size_t tagCount = std::min<size_t>(LoadU16(d + 0x1C), kMaxTags);
    bool longNames = entryLength >= 48;
    std::vector<IndexDef> indexes;
    for (size_t i = 0; i < tagCount; ++i) {
        size_t entry = kMdxTagTable + i * entryLength;
        if (entry + std::max<size_t>(entryLength, 0x15) > mdx.Size())
            throw FormatError(mdx.Name(), entry, messages::IndexFileTooShort());
        IndexDef index;
        index.file = mdx.Name();
        index.name = ZeroText(d + entry + 4, longNames ? 33 : 11);
        uint64_t header = uint64_t{LoadU32(d + entry)} * kMdxPage;
        if (header + kTagExpression + kTagExpressionMax > mdx.Size())
            throw FormatError(mdx.Name(), entry, messages::IndexTagOutside(index.name));
        const uint8_t* tag = d + header;
        // Tag header 0x08: key format bits, 0x08 descending, 0x40 unique; 0x17 unique flag.
        index.descending = (tag[0x08] & 0x08) != 0;
        index.unique = (tag[0x08] & 0x40) != 0 || tag[0x17] == 1;
        index.expression = ZeroText(tag + kTagExpression, kTagExpressionMax);
        FillFromExpression(index, fields);
        if (header + kTagForFlag < mdx.Size() && tag[kTagForFlag] == 1)
            ApplyForCondition(mdx, header, index);
        indexes.push_back(std::move(index));
    }
    return indexes;
}

IndexDef ReadNdxIndex(const ByteView& ndx, const std::string& name, const std::vector<FieldDef>& fields)
{
    if (ndx.Size() < kTagExpression + kNdxExpressionMax)
        throw FormatError(ndx.Name(), 0, messages::IndexFileTooShort());
    IndexDef index;
    index.name = name;
    index.file = ndx.Name();
    index.unique = ndx.Data()[0x17] != 0;
    index.expression = ZeroText(ndx.Data() + kTagExpression, kNdxExpressionMax);
    FillFromExpression(index, fields);
    return index;
}

} // namespace tabwell::data::dbase
