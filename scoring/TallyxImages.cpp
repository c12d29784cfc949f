/*
 * Loads each picture as an SVG icon from the :/tallyx/images resources by its name.
 */
#include "TallyxImages.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {

QIcon image(const char *name)
{
    return QIcon(QStringLiteral(":/tallyx/images/%1.svg").arg(QLatin1String(name)));
}

} // namespace

ui::ImageList MainImageList()
{
    // The order must follow the MainImage enum: position i holds picture i.
    return ui::ImageList({image("item"), image("tools"), image("new"), image("open"), image("points"),
                          image("rangelayout"), image("help"), image("about"), image("administration"),
                          image("print"), image("createprintouts"), image("editclasses")});
}

ui::ImageList ToolBoxImageList()
{
    ui::ImageList list = MainImageList();
    // MainImageList holds 12 pictures (0 to 11), so one item marker fills index 12, and export and
    // table then land at 13 and 14.
    while (list.count() < imgExport)
        list.append(image("item"));
    list.append(image("export"));
    list.append(image("table"));
    return list;
}

QIcon SideBarIcon(BarIcon icon)
{
    switch (icon) {
    case BarIcon::Competition: return image("bar-competition");
    case BarIcon::Classes: return image("bar-classes");
    case BarIcon::Archers: return image("bar-archers");
    case BarIcon::Printouts: return image("bar-printouts");
    case BarIcon::Help: return image("bar-help");
    }
    // Reached only by a BarIcon value outside the listed ones, which gets a null icon.
    return {};
}

QPixmap AboutPicture(const QSize &box)
{
    QSvgRenderer renderer(QStringLiteral(":/tallyx/images/target.svg"));
    // Scaling keeps proportions: a 100×100 default into a 200×150 box gives 150×150.
    const QSize size = renderer.defaultSize().scaled(box, Qt::KeepAspectRatio);
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return picture;
}

QIcon TallyxIcon()
{
    return image("tallyx");
}
