#include "data/dbase/DbaseHeader.h"

#include "data/dbase/DbaseMessages.h"
#include "platform/Error.h"

namespace tabwell::data::dbase {

namespace {

constexpr size_t kHeaderSize = 32;
constexpr size_t kLevel7DescriptorStart = 68; // 32 bytes header, 32 bytes driver name, 4 reserved
constexpr size_t kDescriptorSize = 32;
constexpr size_t kLevel7DescriptorSize = 48;
constexpr size_t kDbase2RecordStart = 521;

void ReadDbase2Header(const ByteView& file, DbaseHeader& h)
{
    // dBASE II: u16 record count at 1, date at 3, u16 record length at 6, 16-byte descriptors from 8 (name
    // 11, type, length, u16 address, decimals) ended by 0x0D, records from 521.
    const uint8_t* d = file.At(0, kDbase2RecordStart, messages::kHeaderPart);
    h.dbase2 = true;
    h.version = "II";
    h.recordCount = LoadU16(d + 1);
    h.recordLength = LoadU16(d + 6);
    h.headerLength = kDbase2RecordStart;
    for (size_t pos = 8; pos + 16 <= kDbase2RecordStart - 1 && d[pos] != 0x0D && d[pos] != 0; pos += 16) {
        DbaseDescriptor desc;
        size_t n = 0;
        while (n < 11 && d[pos + n] != 0)
            ++n;
        desc.name.assign(reinterpret_cast<const char*>(d + pos), n);
        desc.type = static_cast<char>(d[pos + 11]);
        desc.length = d[pos + 12];
        desc.decimals = d[pos + 15];
        desc.position = static_cast<uint32_t>(pos + 12);
        h.descriptors.push_back(std::move(desc));
    }
}

void ReadDescriptors(const ByteView& file, size_t start, size_t step, DbaseHeader& h)
{
    const uint8_t* d = file.At(0, h.headerLength, messages::kHeaderPart);
    size_t pos = start;
    // The list ends with 0x0D (one writer uses 0x0A), or where the header ends when a writer left the
    // terminator out. The first record is always found through the header length, never from here.
    while (pos < h.headerLength) {
        if (d[pos] == 0x0D || d[pos] == 0x0A || d[pos] == 0x00)
            break;
        if (pos + step > h.headerLength)
            throw FormatError(file.Name(), pos, messages::DescriptorsPastHeader());
        DbaseDescriptor desc;
        size_t nameLength = step == kLevel7DescriptorSize ? 32 : 11;
        size_t n = 0;
        while (n < nameLength && d[pos + n] != 0)
            ++n;
        desc.name.assign(reinterpret_cast<const char*>(d + pos), n);
        if (step == kLevel7DescriptorSize) {
            desc.type = static_cast<char>(d[pos + 0x20]);
            desc.length = d[pos + 0x21];
            desc.decimals = d[pos + 0x22];
            desc.position = static_cast<uint32_t>(pos + 0x21);
        } else {
            desc.type = static_cast<char>(d[pos + 0x0B]);
            desc.length = d[pos + 0x10];
            desc.decimals = d[pos + 0x11];
            desc.flags = d[pos + 0x12];
            desc.position = static_cast<uint32_t>(pos + 0x10);
        }
        h.descriptors.push_back(std::move(desc));
        pos += step;
    }
    if (pos > h.headerLength)
        throw FormatError(file.Name(), pos, messages::DescriptorsPastHeader());
}

} // namespace

DbaseHeader ParseDbaseHeader(const ByteView& file)
{
    DbaseHeader h;
    const size_t size = file.Size();
    if (size < kHeaderSize)
        throw FormatError(file.Name(), 0, messages::FileTooShort(size));
    const uint8_t* d = file.At(0, kHeaderSize, messages::kHeaderPart);
    uint8_t version = d[0];
    h.versionCode = version;
    h.recordCount = LoadU32(d + 4);
    h.headerLength = LoadU16(d + 8);
    h.recordLength = LoadU16(d + 10);

    if (version == 0x02) {
        // dBASE II and FoxBASE share the byte; a dBASE II header read the later way gives nonsense.
        uint64_t claimed = uint64_t{h.headerLength} + uint64_t{h.recordCount} * h.recordLength;
        bool laterLayout = h.headerLength >= kHeaderSize + 1 && h.headerLength <= size &&
                           h.recordLength > 0 && claimed <= size + 1;
        if (!laterLayout && size >= kDbase2RecordStart) {
            ReadDbase2Header(file, h);
            return h;
        }
    }

    h.visualFoxPro = version >= 0x30 && version <= 0x32;
    h.foxPro =
        h.visualFoxPro || version == 0xF5 || version == 0xFB || version == 0x02 || (version & 0x07) == 5;
    h.level7 = !h.foxPro && (version & 0x07) == 4;
    if (h.visualFoxPro)
        h.version = "Visual FoxPro";
    else if (version == 0x02)
        h.version = "FoxBASE";
    else if (h.foxPro)
        h.version = "FoxPro";
    else if (h.level7)
        h.version = "7";
    else if (version == 0x83 || ((version & 0x08) == 0 && d[0x1D] == 0))
        h.version = "III";
    else if ((version & 0x07) == 3)
        h.version = "IV";
    else
        throw FormatError(file.Name(), 0, messages::NotADbaseTable(version));

    // 0x0F: dBASE IV encryption flag. Other writers leave garbage there, so only the value 1 counts.
    if (!h.foxPro && d[0x0F] == 0x01)
        throw FormatError(file.Name(), 0x0F, messages::Encrypted());
    if (h.headerLength > size)
        throw FormatError(file.Name(), 8, messages::HeaderPastEnd(h.headerLength, size));
    if (h.level7) {
        if (h.headerLength < kLevel7DescriptorStart)
            throw FormatError(file.Name(), 8, messages::DescriptorsPastHeader());
        const uint8_t* driver = file.At(32, 32, messages::kHeaderPart);
        size_t n = 0;
        while (n < 32 && driver[n] != 0)
            ++n;
        h.driverName.assign(reinterpret_cast<const char*>(driver), n);
        ReadDescriptors(file, kLevel7DescriptorStart, kLevel7DescriptorSize, h);
    } else {
        ReadDescriptors(file, kHeaderSize, kDescriptorSize, h);
    }
    return h;
}

} // namespace tabwell::data::dbase
