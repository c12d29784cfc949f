// Horlan, the shooting clock.

#include "HorlanSound.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    // Qt Multimedia's FFmpeg backend fails without a sound device; GStreamer also reads audio CDs.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Varnholt Vaktor"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/horlan/horlan.svg")));

    Form1 = new TForm1(std::make_unique<TEffectSound>());
    Form2 = new TForm2(Form1);
    Form1->show();
    const int result = app.exec();
    delete Form1; // and with it Form2
    Form1 = nullptr;
    Form2 = nullptr;
    return result;
}
