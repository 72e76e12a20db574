#pragma once

#include <QPoint>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/StatusNotifierItem.h"
#include "views/statusarea/TrayIcon.h"

class DesktopColorScheme;
class DesktopPanels;
class StatusNotifierTray;

// A status item as an icon of a status-notifier host: a panel that draws the icon itself from
// what the program publishes on the session bus and keeps the icon's place to itself. The item
// publishes its image at every size hosts ask for, so the host picks one rather than scaling (to a
// host that scales the largest image whatever is offered, only the image drawn for its smallest
// icons), and the status menu as the icon's own menu, which the host opens on a right click. Whether it
// is drawn for a dark or a light panel follows the pixels of the desktop's panels (their dock
// windows), then the desktop's colour-scheme preference; when neither tells, the light ink gets
// a dark outline that reads on either.
class NotifierStatusItem final : public TrayIcon {
    Q_OBJECT

public:
    using MenuSource = std::function<std::vector<StatusMenuEntry>()>;

    // The sides, in points, of the square images published: those hosts ask for. The first is
    // the image's own size, the others its alternatives.
    static constexpr std::array<int, 4> iconSides {22, 16, 24, 32};
    // The height, in points, of the one image a host that scales the largest image is given: its
    // icons are 16 pixels high unless its settings make them larger, and an image drawn for that
    // height still reads when scaled up, while one drawn larger does not when scaled down.
    static constexpr int scaledIconHeight = 16;

    // Publishes through `published`, which it keeps, to the hosts of `tray`.
    NotifierStatusItem(std::unique_ptr<StatusNotifierItem> published, QString autosaveName,
        const DesktopColorScheme& colorScheme, const DesktopPanels& panels, const StatusNotifierTray& tray,
        MenuSource menuSource, QObject* parent = nullptr);
    ~NotifierStatusItem() override;

    void setImage(const StatusItemImage& image) override;
    void setToolTip(const QString& text) override;
    qreal devicePixelRatio() const override;
    std::vector<qreal> alternativePixelRatios() const override;
    // Where the host shows the icon is known only from a click on it: the panel under the
    // pointer, as wide as it is high, centred on the pointer. Empty before the first click.
    QRect screenRect() const override;
    bool isIconShown() const override { return m_published->isShown(); }

    void setMenu(const std::vector<StatusMenuEntry>& entries) override;

    // Whether the panels in `docks` (what the screen shows in their places) are dark: those
    // judged agree; nothing when none can be judged or they disagree.
    static std::optional<bool> isDarkPanel(const std::vector<QImage>& docks);
    // `image` with a dark outline around its ink, wide enough to read on any panel.
    static QImage outlined(const QImage& image);
    // The icon published, as ARGB32: the image and its alternatives, each centred in its square;
    // for a host that scales the largest image, the image alone, as wide as drawn.
    static std::vector<StatusNotifierItem::Pixmap> iconOf(
        const StatusItemImage& image, qreal screenRatio, bool outline, bool forScalingHost = false);
    // The menu as hosts are given it.
    static std::vector<StatusNotifierItem::MenuEntry> menuOf(const std::vector<StatusMenuEntry>& entries);
    // What hosts sort the icon shown under `name` by: an id and a title of the program's own that
    // sort as the names do.
    static QString idFor(const QString& name);

signals:
    // The host lost the icon and it was offered again, after the icons that joined later.
    void offeredAgain();

private:
    // Shows the icon under `name` (hosts that sort their icons sort by its id and title).
    void placeIcon(const QString& name) override;
    void withdrawIcon() override;
    bool readPanel() override;
    void checkPanel() override;
    void updateIcon();
    void onClicked(bool menuButton, QPoint hostPoint);
    // Where a click the host reports was: the pointer when it is on a panel window, else the
    // point the host gives (a Wayland host beside XWayland), else the pointer.
    QPoint clickPoint(QPoint pointer, QPoint hostPoint) const;
    void choose(const QList<int>& path);
    // Whether neither the panels nor the desktop tell light from dark, so the ink is outlined.
    bool needsOutline() const;
    qreal ratioFor(int side) const;

    std::unique_ptr<StatusNotifierItem> m_published;
    const DesktopPanels& m_panels;
    const StatusNotifierTray& m_tray;
    // Whether the image was asked for as a host that scales the largest image shows it.
    bool m_forScalingHost = false;
    MenuSource m_menuSource;
    std::vector<StatusMenuEntry> m_entries;
    StatusItemImage m_image;
    bool m_shownOutline = false;
    // Where the pointer was at the last click on the icon, in global coordinates.
    std::optional<QPoint> m_clickedAt;
};
