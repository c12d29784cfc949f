#include "TallyxEnd.h"

// Out of line: the type information lives in this library, one for Tallyx and the modules.
TStoresAsTallyxEnds::~TStoresAsTallyxEnds() = default;
