/*
 * Checks that icons are read away from the GUI thread and that image bytes are decoded within a
 * size limit. The loader gets its bytes from a lambda, which lets a test hold a read with a
 * promise or report that one has begun. A first request returns a null icon; the result arrives
 * through the event loop as a signal, after which the same request returns the icon. Decoding is a
 * static call and is tested from a table without a loader or thread.
 */
#include "views/dashboard/ApplicationIconLoader.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

// Encodes in memory, so the tests need no image files. The check is EXPECT because ASSERT returns
// without a value and cannot be used in a function that returns one.
QByteArray encoded(const QImage& image, const char* format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return buffer.data();
}

QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Reading an icon may take as long as its file makes it (a named pipe: for ever); the GUI thread
// never waits on it, and the icon comes once it has been read.
TEST(ApplicationIconLoader, ReadsOffTheGuiThreadAndTellsWhenAnIconIsThere)
{
    // Holds each read until set_value(). The shared future can be copied into the lambda and
    // waited on by more than one read.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> onGuiThread = false;
    QThread* const guiThread = QThread::currentThread();
    // Declared after the variables its lambda captures by reference, so the loader is destroyed
    // before them.
    ApplicationIconLoader loader([&, released](const QString& name, const QString&,
                                     int pixels) -> std::optional<Workspace::IconImage> {
        // Once true it stays true, so one read on the GUI thread is enough to fail the check at
        // the end. It is atomic because the reads and the test use it from different threads.
        onGuiThread = onGuiThread || QThread::currentThread() == guiThread;
        released.wait();
        if (name != u"app")
            return std::nullopt;
        return Workspace::IconImage {
            encoded(filled(pixels, pixels, Qt::magenta), "PNG"), QStringLiteral("png")};
    });
    // The spy must be connected before the reads are released, or the signal could be missed.
    QSignalSpy loaded(&loader, &ApplicationIconLoader::iconLoaded);

    // A read made on this thread would hang here, since the release comes only further down.
    EXPECT_TRUE(loader.icon(QStringLiteral("app")).isNull()) << "answered while the read waits";
    EXPECT_TRUE(loader.icon(QStringLiteral("none")).isNull());
    // A second request while the first is still held; the single signal expected below shows that
    // it brings no second one.
    EXPECT_TRUE(loader.icon(QStringLiteral("app")).isNull());
    release.set_value();
    // Waiting runs the event loop, which the loader needs to hand its result back to this thread.
    ASSERT_TRUE(loaded.wait());
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toString(), QStringLiteral("app"));
    const QIcon icon = loader.icon(QStringLiteral("app"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(QSize(16, 16)).toImage().pixelColor(8, 8), QColor(Qt::magenta));
    EXPECT_FALSE(onGuiThread);
    // The icon that does not exist is asked for once and stays the dot.
    EXPECT_TRUE(QTest::qWaitFor([&] { return loader.icon(QStringLiteral("none")).isNull(); }));
    // The missing icon sends no signal, so the count stays at the one for "app".
    EXPECT_EQ(loaded.count(), 1);
}

// A loader closed while a read is in flight waits for it and posts nothing after.
TEST(ApplicationIconLoader, CanGoWhileAReadIsInFlight)
{
    // A promise can be set only once, so this test asks for a single icon.
    std::promise<void> started;
    auto loader = std::make_unique<ApplicationIconLoader>(
        [&](const QString&, const QString&, int) -> std::optional<Workspace::IconImage> {
            started.set_value();
            return Workspace::IconImage {encoded(filled(8, 8, Qt::red), "PNG"), QStringLiteral("png")};
        });
    loader->icon(QStringLiteral("app"));
    // Without this wait the loader might be destroyed before its read had begun, and the case
    // would not be tested.
    started.get_future().wait();
    loader.reset();
    // Gives whatever is still in the event queue its turn now that the loader is gone.
    QCoreApplication::processEvents();
}

TEST(ApplicationIconLoader, DecodesIconsWithinTheirBox)
{
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
                           "<rect width='200' height='100' fill='#00ff00'/></svg>";
    const struct {
        const char* what;
        Workspace::IconImage image;
        QSize size; // empty: no image
    } cases[] = {
        {"png", {encoded(filled(16, 16, Qt::blue), "PNG"), QStringLiteral("png")}, {16, 16}},
        {"large png, scaled into the box",
            {encoded(filled(256, 128, Qt::blue), "PNG"), QStringLiteral("png")}, {64, 32}},
        {"png without a suffix", {encoded(filled(16, 16, Qt::blue), "PNG"), QString()}, {16, 16}},
        {"xpm", {encoded(filled(24, 24, Qt::blue), "XPM"), QStringLiteral("xpm")}, {24, 24}},
        {"svg, drawn at the box's size", {svg, QStringLiteral("svg")}, {64, 32}},
        {"raster too large to be an icon", {encoded(filled(4097, 1, Qt::blue), "PNG"), QStringLiteral("png")},
            {}},
        {"not an image", {QByteArray("GIF89a garbage"), QStringLiteral("png")}, {}},
        {"not an svg", {QByteArray("<svg"), QStringLiteral("svg")}, {}},
        // Drawing it would open another file, which may be anything (a named pipe).
        {"svg naming another file",
            {QByteArray(
                 "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                 "width='16' height='16'><image width='16' height='16' xlink:href='/tmp/pipe.png'/></svg>"),
                QStringLiteral("svg")},
            {}},
        {"svg under another name naming another file",
            {QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                        "<image width='16' height='16' href=\"file:///tmp/pipe.png\"/></svg>"),
                QStringLiteral("png")},
            {}},
        {"svg holding its image",
            {QByteArray(
                 "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                 "width='16' height='16'><image width='16' height='16' xlink:href='data:image/png;base64,")
                    + encoded(filled(16, 16, Qt::blue), "PNG").toBase64() + "'/></svg>",
                QStringLiteral("svg")},
            {64, 64}},
        {"compressed svg", {svg, QStringLiteral("svgz")}, {}},
        {"empty", {QByteArray(), QStringLiteral("png")}, {}},
    };
    for (const auto& c : cases) {
        // With a box of 64, a 256x128 raster shrinks by 4 to 64x32 while a 16x16 one keeps its
        // size; a 16x16 svg is drawn at 64x64, because vectors also grow to the box.
        const QImage image = ApplicationIconLoader::decode(c.image, 64);
        // A case written with {} holds a default QSize of -1 by -1, which counts as empty and so
        // means that no image is expected.
        if (c.size.isEmpty())
            EXPECT_TRUE(image.isNull()) << c.what;
        else
            EXPECT_EQ(image.size(), c.size) << c.what;
    }
}

} // namespace
