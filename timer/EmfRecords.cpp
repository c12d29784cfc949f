#include "EmfRecords.h"

#include <cstdint>

namespace {

constexpr std::uint32_t emrHeader = 1;
constexpr std::uint32_t emrEof = 14;
constexpr std::uint32_t emrLast = 122; // the highest record type there is
constexpr std::uint32_t emfSignature = 0x464D4520;
constexpr std::uint64_t headerFixedSize = 88;       // up to and including the device's size in millimetres
constexpr std::uint64_t headerPixelFormatEnd = 100; // with the pixel format's size and offset
constexpr std::uint64_t eofFixedSize = 20;

std::uint32_t le32(const unsigned char *at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
           std::uint32_t(at[3]) << 24;
}

// Whether `count` bytes at `offset` lie in a record of `recordSize` bytes, after its fixed fields.
bool inRecord(std::uint64_t offset, std::uint64_t count, std::uint64_t fixedSize, std::uint64_t recordSize)
{
    return count == 0 || (offset >= fixedSize && offset <= recordSize && count <= recordSize - offset);
}

// The converter reads the description wherever its offset points, and one of no characters up to a
// terminator it may never meet: such a description must point nowhere.
bool descriptionIsSound(const unsigned char *header, std::uint32_t size)
{
    const std::uint32_t characters = le32(header + 60); // UTF-16
    const std::uint32_t offset = le32(header + 64);
    if (characters == 0) return offset == 0;
    return inRecord(offset, 2 * std::uint64_t(characters), headerFixedSize, size);
}

bool headerIsSound(const unsigned char *header, std::uint32_t size)
{
    if (size < headerFixedSize || le32(header + 40) != emfSignature) return false;
    if (!descriptionIsSound(header, size)) return false;
    return size < headerPixelFormatEnd ||
           inRecord(le32(header + 92), le32(header + 88), headerFixedSize, size);
}

bool eofIsSound(const unsigned char *eof, std::uint32_t size)
{
    if (size < eofFixedSize) return false;
    const std::uint64_t paletteBytes = 4 * std::uint64_t(le32(eof + 8));
    return inRecord(le32(eof + 12), paletteBytes, 16, size);
}

} // namespace

bool EmfRecordsAreWhole(const unsigned char *bytes, std::size_t size)
{
    std::size_t at = 0;
    while (size - at >= 8) {
        const std::uint32_t type = le32(bytes + at);
        const std::uint32_t recordSize = le32(bytes + at + 4);
        if (recordSize < 8) return false;
        if (recordSize % 4 != 0) return false;
        if (recordSize > size - at) return false;
        if (type == 0 || type > emrLast) return false;
        if (at == 0 && type != emrHeader) return false; // the header first
        if (at != 0 && type == emrHeader) return false; // and only there
        if (type == emrHeader && !headerIsSound(bytes + at, recordSize)) return false;
        if (type == emrEof) return eofIsSound(bytes + at, recordSize);
        at += recordSize;
    }
    return false; // no end record
}
