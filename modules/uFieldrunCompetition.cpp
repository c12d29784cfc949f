/*
 * Gives the outdoor FITA window its layout and a null global; the constructor hands the layout and
 * data module to TPointEntryForm.
 */
#include "uFieldrunCompetition.h"

const TPointEntryLayout FieldrunCompetitionLayout{
    "frmFieldrunCompetition", "Outdoor Fita", 4, 900, 467, 700, 796, 161, 176, {176, 352, 528, 704}, true};

TfrmFieldrunCompetition *frmFieldrunCompetition = nullptr;

TfrmFieldrunCompetition::TfrmFieldrunCompetition(TdmTallyx *dataModule)
    : TPointEntryForm(FieldrunCompetitionLayout, dataModule)
{
}
