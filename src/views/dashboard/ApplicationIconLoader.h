#pragma once

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include "engine/MetricsStore.h"

// The application icons of the process list, read and decoded on a thread of their own: an icon
// file is whatever another program of the session put there, and looking one up reads many
// folders, so the GUI thread never waits on it. Each icon name is loaded once and kept.
class ApplicationIconLoader : public QObject {
    Q_OBJECT

public:
    // The side of the images decoded, in pixels: enough for a row's icon on a screen of ratio 4.
    static constexpr int imagePixels = 64;

    explicit ApplicationIconLoader(MetricsStore::IconReader reader, QObject* parent = nullptr);
    ~ApplicationIconLoader() override;

    // The icon of that name (as ProcessSnapshot::iconName) once loaded. A null icon while it
    // loads, which the first call starts, and for good where there is no usable image.
    QIcon icon(const QString& iconName);

    // An image decoded from an icon file, at most `pixels` on a side; a null image where the
    // bytes are no image or one too large to be an icon.
    static QImage decode(const Workspace::IconImage& image, int pixels);

signals:
    // The icon of that name has loaded; emitted only for one that exists.
    void iconLoaded(const QString& iconName);

private:
    MetricsStore::IconReader m_reader;
    // Absent while loading.
    QHash<QString, std::optional<QIcon>> m_icons;
    QThreadPool m_pool;
};
