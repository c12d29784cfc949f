#pragma once
// A check of an enhanced metafile's records before it goes to the converter, which trusts the sizes, counts
// and offsets it finds and reads past the file's bytes when they lie.

#include <cstddef>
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
std::vector<char> EmfRecordsForConverter(const unsigned char *bytes, std::size_t size);
