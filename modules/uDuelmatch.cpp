/*
 * Gives the Olympic-round window its layout and a null global; construction only forwards the
 * layout.
 */
#include "uDuelmatch.h"

const TPointEntryLayout DuelmatchLayout{
    "frmDuelmatch", "Olympic Round", 2, 716, 467, 516, 612, 225, 217, {248, 480, 0, 0}, false};

TfrmDuelmatch *frmDuelmatch = nullptr;

TfrmDuelmatch::TfrmDuelmatch(TdmTallyx *dataModule) : TPointEntryForm(DuelmatchLayout, dataModule) {}
