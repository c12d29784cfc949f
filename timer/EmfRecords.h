#pragma once
// A check of an enhanced metafile's record chain before it goes to the converter, which trusts the sizes and
// offsets it finds and reads past the file's bytes when they lie.

#include <cstddef>

// Whether the bytes are a whole chain of records: the header first and only there (with its signature, and
// its description and pixel format inside it; a description of no characters at no offset), every record of
// a known type, its size a multiple of 4, at least 8 and within the bytes, and an end record that closes the
// chain.
bool EmfRecordsAreWhole(const unsigned char *bytes, std::size_t size);
