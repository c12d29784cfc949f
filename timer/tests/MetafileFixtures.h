#pragma once
// Metafiles built in code for the picture tests: a little-endian writer, small EMFs from records in hex, and
// EMFs with a line of text.

#include <QByteArray>
#include <QDataStream>
#include <QString>

// Little-endian writer for the metafile fixtures.
class Bytes
{
public:
    Bytes() : stream(&data, QIODevice::WriteOnly) { stream.setByteOrder(QDataStream::LittleEndian); }
    Bytes &u16(quint16 v)
    {
        stream << v;
        return *this;
    }
    Bytes &u32(quint32 v)
    {
        stream << v;
        return *this;
    }
    Bytes &i16(qint16 v)
    {
        stream << v;
        return *this;
    }
    Bytes &i32(qint32 v)
    {
        stream << v;
        return *this;
    }
    QByteArray data;

private:
    QDataStream stream;
};

inline void put32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// A small EMF: a header of 88 bytes (100 x 100 pixels, no palette) with its description, if any, right after
// it, and then the records given in hex; the header's sizes and record count match them.
inline QByteArray smallEmf(const QByteArray &records, quint32 count, const QByteArray &description = {})
{
    QByteArray bytes = QByteArray::fromHex("01000000 58000000"
                                           "00000000 00000000 63000000 63000000" // bounds
                                           "00000000 00000000 350c0000 350c0000" // frame, 0.01 mm
                                           "20454d46 00000100 00000000 00000000 0100 0000"
                                           "00000000 00000000 00000000"
                                           "00040000 00030000 40010000 f0000000");
    if (!description.isEmpty()) {
        Bytes text; // UTF-16
        for (const char c : description)
            text.u16(quint16(uchar(c)));
        put32(bytes, 60, quint32(description.size()));
        put32(bytes, 64, quint32(bytes.size()));
        bytes += text.data + QByteArray((4 - text.data.size() % 4) % 4, '\0'); // to whole words
        put32(bytes, 4, quint32(bytes.size()));
    }
    bytes += QByteArray::fromHex(records);
    put32(bytes, 48, quint32(bytes.size()));
    put32(bytes, 52, count + 1);
    return bytes;
}

// An EMF of `width` x `height` pixels with one line of white text in the font `face`, `fontHeight` high
// (negative: the characters' height in pixels), as an EXTCREATEFONTINDIRECTW and an EXTTEXTOUTW record. With
// `glyphIndices` the text is written as the font's glyph numbers, as office suites write it: the converter
// then looks the font up through fontconfig (and ends fontconfig afterwards).
inline QByteArray textEmf(const QString &text, const QString &face, qint32 fontHeight, bool glyphIndices,
                          int width = 400, int height = 200)
{
    Bytes records;
    records.u32(18).u32(12).u32(1);          // SETBKMODE transparent
    records.u32(24).u32(12).u32(0x00FFFFFF); // SETTEXTCOLOR white
    records.u32(82).u32(104).u32(1);         // EXTCREATEFONTINDIRECTW, object 1: a LOGFONTW
    records.i32(fontHeight).i32(0).i32(0).i32(0).i32(400).u32(0).u32(0);
    for (int i = 0; i < 32; ++i)
        records.u16(i < face.size() ? face[i].unicode() : 0);
    records.u32(37).u32(12).u32(1); // SELECTOBJECT
    const quint32 characters = quint32(text.size());
    const quint32 stringBytes = (2 * characters + 3) / 4 * 4;
    const quint32 textAt = 76, spacingAt = textAt + stringBytes;
    records.u32(84).u32(spacingAt + 4 * characters); // EXTTEXTOUTW
    records.i32(0).i32(0).i32(-1).i32(-1);           // bounds: none
    records.u32(1).u32(0).u32(0);                    // graphics mode, scales
    records.i32(20).i32(height / 2).u32(characters).u32(textAt).u32(glyphIndices ? 0x10 : 0);
    records.i32(0).i32(0).i32(-1).i32(-1).u32(spacingAt); // no clipping rectangle; the spacing's offset
    for (int i = 0; i < int(2 * characters + 3) / 4 * 2; ++i)
        records.u16(i < text.size() ? text[i].unicode() : 0);
    for (quint32 i = 0; i < characters; ++i)
        records.u32(quint32(qAbs(fontHeight) / 2));
    records.u32(14).u32(20).u32(0).u32(16).u32(20); // EOF

    Bytes header;
    header.u32(1).u32(88);
    header.i32(0).i32(0).i32(width - 1).i32(height - 1);                   // bounds, device units
    header.i32(0).i32(0).i32(width * 2646 / 100).i32(height * 2646 / 100); // frame, 0.01 mm at 96 dpi
    header.u32(0x464D4520).u32(0x00010000);
    header.u32(quint32(88 + records.data.size())).u32(7).u16(2).u16(0);
    header.u32(0).u32(0).u32(0);
    header.i32(1024).i32(768).i32(271).i32(203); // the device: pixels and millimetres, 96 dpi
    return header.data + records.data;
}
