// A plain window that writes every mouse press it receives to its standard output as
// "click <x> <y>" in screen coordinates: it stands under the HUD to show where clicks land.
//
// usage: mireval_click_recorder <x> <y> <width> <height>
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>

namespace {

class Recorder final : public QWidget {
protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->globalPosition().toPoint();
        std::printf("click %d %d\n", at.x(), at.y());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 5)
        return 2;
    Recorder recorder;
    recorder.setWindowTitle(QStringLiteral("click recorder"));
    recorder.setGeometry(QString::fromLocal8Bit(argv[1]).toInt(), QString::fromLocal8Bit(argv[2]).toInt(),
        QString::fromLocal8Bit(argv[3]).toInt(), QString::fromLocal8Bit(argv[4]).toInt());
    recorder.show();
    return QApplication::exec();
}
