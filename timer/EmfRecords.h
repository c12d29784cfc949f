#pragma once
// A check of an enhanced metafile's records before it goes to the converter, which trusts the sizes, counts
// and offsets it finds and reads past the file's bytes when they lie; and the records and the SVG around the
// converter's faults in clipping.

#include <cstddef>
#include <string>
#include <vector>

// Whether the bytes are a whole chain of sound records: the header first and only there (with its signature,
// and its description and pixel format inside it), every record of a known type, its size a multiple of 4
// and within the bytes, its fields and the counts and offsets in them within the record (libuemf's check for
// its type), and an end record that closes the chain.
bool EmfRecordsAreWhole(const unsigned char *bytes, std::size_t size);

// The records of a whole chain as the converter is to read them. The converter (libemf2svg 1.1.0) makes each
// clip record's own shape the clip, whatever the record asks; where that shape would hide part of what the
// picture shows (a rectangle left out, a clip path or region joined to the clip), the clip is reset instead.
// Such a picture shows more than it should, as it did before clips were drawn at all, but never less.
// The converter draws the shapes of path brackets, which drawing programs use for all they draw, without
// the clip: each bracket gets a marker first, a rectangle of no size, which the converter draws with the
// clip in force (see EmfSvgWithPathClips).
std::vector<char> EmfRecordsForConverter(const unsigned char *bytes, std::size_t size);

// The converter's SVG of records from EmfRecordsForConverter, each marker's clip given to the path drawn
// right after it and the markers gone. Rectangles of no size draw nothing, so any other such rectangle goes
// too.
std::string EmfSvgWithPathClips(const std::string &svg);
