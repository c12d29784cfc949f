// Linked into every program that converts EMF pictures. libemf2svg ends fontconfig (FcFini) after each text
// it converts, under whatever else in the process still holds fontconfig's caches (librsvg's text layout, Qt,
// an earlier conversion), and fontconfig then aborts the process. This definition in the program itself is
// the one the dynamic linker binds the converter's call to: fontconfig stays up until the process ends.

extern "C" __attribute__((visibility("default"))) void FcFini() {}
