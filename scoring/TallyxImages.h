#pragma once
// Tallyx's own pictures: the actions' images of the main window, the side bars' header icons, the about
// box's picture. Drawn as SVG, so they stay sharp at any size.

#include "ImageList.h"

#include <QIcon>
#include <QPixmap>

// Indices into MainImageList(), as the main window's actions use them.
enum MainImage {
    imgItem = 0, // a plain item marker
    imgTools = 1,
    imgNew = 2,
    imgOpen = 3,
    imgPoints = 4,
    imgRangeLayout = 5,
    imgHelp = 6,
    imgAbout = 7,
    imgAdministration = 8,
    imgPrint = 9,
    imgCreatePrintouts = 10,
    imgEditClasses = 11,
};

// The main window's image list, indices 0 to 11.
ui::ImageList MainImageList();

// The tool box's image list: the main window's pictures, then the export (13) and a table (14).
enum ToolBoxImage { imgExport = 13, imgTable = 14 };
ui::ImageList ToolBoxImageList();

enum class BarIcon { Competition, Classes, Archers, Printouts, Help };

// The header icon of a side bar.
QIcon SideBarIcon(BarIcon icon);

// The about box's picture, scaled in proportion to fit `box`.
QPixmap AboutPicture(const QSize &box);

// The program's icon: its windows' and the desktop menu's.
QIcon TallyxIcon();
