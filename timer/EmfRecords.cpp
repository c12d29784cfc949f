#include "EmfRecords.h"

#include <uemf.h>
#include <uemf_safe.h>

#include <cstdint>
#include <string_view>

namespace {

constexpr std::uint32_t emfSignature = 0x464D4520;
constexpr std::uint64_t headerBaseSize = 88;        // up to and including the device's size in millimetres
constexpr std::uint64_t pixelFormatFieldsEnd = 100; // the first extension: the pixel format's size and offset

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
bool descriptionIsSound(std::uint32_t characters, std::uint32_t offset, std::uint32_t size)
{
    if (characters == 0) return offset == 0;
    return inRecord(offset, 2 * std::uint64_t(characters), headerBaseSize, size);
}

// The header's own fields; libuemf checks only that it is as long as the base header.
bool headerIsSound(const unsigned char *header, std::uint32_t size)
{
    if (le32(header + 40) != emfSignature) return false;
    const std::uint32_t characters = le32(header + 60); // UTF-16
    const std::uint32_t offset = le32(header + 64);
    if (!descriptionIsSound(characters, offset, size)) return false;
    // The extension holds a pixel format only where the header is long enough and no description starts
    // inside it: a description right after the base header takes its place.
    const bool extended = size >= pixelFormatFieldsEnd && (characters == 0 || offset >= pixelFormatFieldsEnd);
    return !extended || inRecord(le32(header + 92), le32(header + 88), headerBaseSize, size);
}

void append32(std::vector<char> &bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(char(value >> (8 * i)));
}

void put32(std::vector<char> &bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// Whether the converter would clip to less than the record's clip: it takes the record's own shape as the
// clip, or keeps the clip as it was where a region is only joined to it.
bool converterClipsTooMuch(std::uint32_t type, const unsigned char *record)
{
    switch (type) {
    case U_EMR_EXCLUDECLIPRECT:
        return true;
    case U_EMR_SELECTCLIPPATH: {
        const std::uint32_t mode = le32(record + 8);
        return mode != U_RGN_AND && mode != U_RGN_COPY;
    }
    case U_EMR_EXTSELECTCLIPRGN: {
        const std::uint32_t mode = le32(record + 12);
        return mode == U_RGN_OR || mode == U_RGN_XOR;
    }
    default:
        return false;
    }
}

} // namespace

bool EmfRecordsAreWhole(const unsigned char *bytes, std::size_t size)
{
    std::size_t at = 0;
    while (size - at >= 8) {
        const unsigned char *record = bytes + at;
        const std::uint32_t type = le32(record);
        const std::uint32_t recordSize = le32(record + 4);
        if (recordSize < 8 || recordSize > size - at) return false;
        // Sizes in whole words keep every record aligned for libuemf, which reads the fields in place.
        if (recordSize % 4 != 0) return false;
        if (type < U_EMR_MIN || type > U_EMR_MAX) return false;
        if ((at == 0) != (type == U_EMR_HEADER)) return false; // the header first and only there
        if (!U_emf_record_safe(reinterpret_cast<const char *>(record))) return false;
        if (type == U_EMR_HEADER && !headerIsSound(record, recordSize)) return false;
        if (type == U_EMR_EOF) return true;
        at += recordSize;
    }
    return false; // no end record
}

std::vector<char> EmfRecordsForConverter(const unsigned char *bytes, std::size_t size)
{
    std::vector<char> records;
    records.reserve(size);
    std::uint32_t markers = 0;
    std::size_t at = 0;
    while (size - at >= 8) {
        const unsigned char *record = bytes + at;
        const std::uint32_t type = le32(record);
        const std::uint32_t recordSize = le32(record + 4);
        if (type == U_EMR_BEGINPATH) {
            append32(records, U_EMR_RECTANGLE);
            append32(records, 24);
            for (int i = 0; i < 4; ++i)
                append32(records, 0);
            ++markers;
        }
        if (converterClipsTooMuch(type, record)) {
            // No region in place of the clip: the whole picture again.
            append32(records, U_EMR_EXTSELECTCLIPRGN);
            append32(records, 16);
            append32(records, 0);
            append32(records, U_RGN_COPY);
        } else {
            records.insert(records.end(), record, record + recordSize);
        }
        at += recordSize;
        if (type == U_EMR_EOF) break;
    }
    // The header's size of the whole and count of records.
    put32(records, 48, std::uint32_t(records.size()));
    put32(records, 52, le32(bytes + 52) + markers);
    return records;
}

std::string EmfSvgWithPathClips(const std::string &svg)
{
    constexpr std::string_view noSize = " width=\"0.0000\" height=\"0.0000\"";
    constexpr std::string_view clipStart = "clip-path=\"";
    constexpr std::string_view pathStart = "<path ";
    constexpr std::string_view bracketPath = "<path d=\""; // how the converter starts a path bracket's path
    std::string result;
    result.reserve(svg.size());
    std::size_t at = 0;
    for (;;) {
        const std::size_t rectangle = svg.find("<rect ", at);
        const std::size_t end = rectangle == std::string::npos ? rectangle : svg.find("/>", rectangle);
        if (end == std::string::npos) break;
        const std::string_view element = std::string_view(svg).substr(rectangle, end + 2 - rectangle);
        if (element.find(noSize) == std::string_view::npos) {
            result.append(svg, at, end + 2 - at);
            at = end + 2;
            continue;
        }
        result.append(svg, at, rectangle - at);
        at = end + 2;
        std::string_view clip;
        const std::size_t clipAt = element.find(clipStart);
        if (clipAt != std::string_view::npos) {
            const std::size_t clipEnd = element.find('"', clipAt + clipStart.size());
            if (clipEnd != std::string_view::npos) clip = element.substr(clipAt, clipEnd + 1 - clipAt);
        }
        // The path bracket may change the world transform, closing a group and opening one, before its path.
        std::size_t next = svg.find_first_not_of(" \t\r\n", at);
        while (next != std::string::npos &&
               (svg.compare(next, 3, "<g ") == 0 || svg.compare(next, 4, "</g>") == 0)) {
            next = svg.find('>', next);
            if (next != std::string::npos) next = svg.find_first_not_of(" \t\r\n", next + 1);
        }
        if (!clip.empty() && next != std::string::npos &&
            svg.compare(next, bracketPath.size(), bracketPath) == 0) {
            const std::size_t attributes = next + pathStart.size();
            result.append(svg, at, attributes - at).append(clip).append(" ");
            at = attributes;
        }
    }
    result.append(svg, at, std::string::npos);
    return result;
}
