#include "views/statusarea/NotifierStatusItem.h"

#include "menubar/StatusItemRenderer.h"
#include "platform/DesktopColorScheme.h"
#include "platform/DesktopPanels.h"
#include "platform/StatusNotifierTray.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>
#include <QtEndian>

#include <algorithm>
#include <cmath>

// Says which icon a status-notifier host reported a click on, as no window of the program shows
// where the host put it (QT_LOGGING_RULES="mireval.statusarea.debug=true").
Q_LOGGING_CATEGORY(statusAreaLog, "mireval.statusarea", QtInfoMsg)

namespace {

// The dark backing that makes light ink read on any panel: its opacity, and how far it reaches
// past the ink, as a share of the image's height (a closed plate behind the digits and ring).
constexpr int backingAlpha = 235;
constexpr int backingShadeOf255 = 24;
constexpr double backingReach = 0.11;
// How many of the screen's top rows are read for a bar that is no window.
constexpr int windowlessBarRows = 2;

// A dock's rectangle in device pixels as Qt's global coordinates, with its screen; no screen
// when it lies on none.
std::pair<QRect, QScreen*> logicalRect(const QRect& device)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        const QRect native(geometry.topLeft(), (QSizeF(geometry.size()) * ratio).toSize());
        if (native.contains(device.center())) {
            const QPointF offset = QPointF(device.topLeft() - geometry.topLeft()) / ratio;
            return {QRect(geometry.topLeft() + offset.toPoint(), (QSizeF(device.size()) / ratio).toSize()),
                screen};
        }
    }
    return {QRect(), nullptr};
}

// Whether one of the program's own windows (its strip) stands at the screen's top edge: then it
// is what keeps the top from other windows, and there is no bar above it.
bool ownWindowAtTop(const QScreen& screen)
{
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [&screen](const QWindow* window) {
        return window->isVisible() && window->screen() == &screen
            && window->geometry().top() == screen.geometry().top();
    });
}

// The pixels as the protocol carries them: ARGB32, alpha first in each pixel.
StatusNotifierItem::Pixmap pixmapOf(const QImage& drawn)
{
    const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    StatusNotifierItem::Pixmap pixmap {width, height, {}};
    const qsizetype rowBytes = qsizetype(width) * 4;
    pixmap.argb.resize(rowBytes * height);
    for (int y = 0; y < height; ++y)
        qToBigEndian<quint32>(image.constScanLine(y), width, pixmap.argb.data() + y * rowBytes);
    return pixmap;
}

} // namespace

NotifierStatusItem::NotifierStatusItem(std::unique_ptr<StatusNotifierItem> published, QString autosaveName,
    const DesktopColorScheme& colorScheme, const DesktopPanels& panels, const StatusNotifierTray& tray,
    MenuSource menuSource, QObject* parent)
    : TrayIcon(std::move(autosaveName), colorScheme, parent)
    , m_published(std::move(published))
    , m_panels(panels)
    , m_tray(tray)
    , m_forScalingHost(tray.scalesLargestIcon())
    , m_menuSource(std::move(menuSource))
{
    // A host of the other kind took the watcher: drawn again for it.
    connect(&tray, &StatusNotifierTray::changed, this, [this] {
        if (m_tray.scalesLargestIcon() == m_forScalingHost)
            return;
        m_forScalingHost = m_tray.scalesLargestIcon();
        emit appearanceChanged();
    });
    m_published->setIdentity(idFor(m_autosaveName), m_autosaveName);
    connect(m_published.get(), &StatusNotifierItem::activated, this,
        [this](QPoint hostPoint) { onClicked(false, hostPoint); });
    connect(m_published.get(), &StatusNotifierItem::contextMenuRequested, this,
        [this](QPoint hostPoint) { onClicked(true, hostPoint); });
    connect(m_published.get(), &StatusNotifierItem::menuEntryChosen, this, &NotifierStatusItem::choose);
    connect(m_published.get(), &StatusNotifierItem::offeredAgain, this, &NotifierStatusItem::offeredAgain);
    // The host asks for the menu's entries ahead of any click, and tells just before it shows
    // them, when they are brought up to date once more.
    if (m_menuSource)
        setMenu(m_menuSource());
    connect(m_published.get(), &StatusNotifierItem::menuAboutToShow, this, [this] {
        if (m_menuSource)
            setMenu(m_menuSource());
    });
}

NotifierStatusItem::~NotifierStatusItem()
{
    m_published->hide();
}

qreal NotifierStatusItem::ratioFor(int side) const
{
    return fittingRatio(side, m_image.widthPt, screenRatio());
}

qreal NotifierStatusItem::devicePixelRatio() const
{
    // As high as the host's icons, whatever the width: the host keeps the proportions.
    if (m_forScalingHost)
        return scaledIconHeight / StatusItemRenderer::imageHeight * screenRatio();
    return ratioFor(iconSides.front());
}

std::vector<qreal> NotifierStatusItem::alternativePixelRatios() const
{
    if (m_forScalingHost)
        return {};
    std::vector<qreal> ratios;
    for (std::size_t i = 1; i < iconSides.size(); ++i)
        ratios.push_back(ratioFor(iconSides[i]));
    return ratios;
}

void NotifierStatusItem::setImage(const StatusItemImage& image)
{
    // Most samples change nothing on screen; the host is not asked to fetch those again.
    if (image.widthPt == m_image.widthPt && image.image == m_image.image
        && image.alternatives == m_image.alternatives && needsOutline() == m_shownOutline)
        return;
    m_image = image;
    updateIcon();
}

void NotifierStatusItem::setToolTip(const QString& text)
{
    m_published->setToolTip(text);
}

bool NotifierStatusItem::needsOutline() const
{
    return !m_panelDark && m_colorScheme.preference() == DesktopColorScheme::Preference::none;
}

void NotifierStatusItem::updateIcon()
{
    m_shownOutline = needsOutline();
    m_published->setIcon(iconOf(m_image, screenRatio(), m_shownOutline, m_forScalingHost));
}

std::vector<StatusNotifierItem::Pixmap> NotifierStatusItem::iconOf(
    const StatusItemImage& image, qreal screenRatio, bool outline, bool forScalingHost)
{
    // Any larger image would be the one shown, scaled down until it no longer reads.
    if (forScalingHost) {
        if (image.image.isNull())
            return {};
        return {pixmapOf(outline ? outlined(image.image) : image.image)};
    }
    std::vector<StatusNotifierItem::Pixmap> sizes;
    const auto add = [&](const QImage& drawn, int side) {
        const StatusNotifierItem::Pixmap pixmap
            = pixmapOf(fittedImage(outline ? outlined(drawn) : drawn, side, screenRatio));
        // Two sides may come to the same pixels; hosts pick by size, so each size once.
        if (std::none_of(sizes.begin(), sizes.end(), [&](const auto& p) { return p.width == pixmap.width; }))
            sizes.push_back(pixmap);
    };
    add(image.image, iconSides.front());
    for (std::size_t i = 0; i < image.alternatives.size() && i + 1 < iconSides.size(); ++i)
        add(image.alternatives[i], iconSides[i + 1]);
    return sizes;
}

QImage NotifierStatusItem::outlined(const QImage& image)
{
    if (image.isNull())
        return image;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width();
    const int height = source.height();
    const int reach = std::max(1, int(std::lround(height * backingReach)));
    // The ink's coverage spread by `reach` pixels: first along the rows, then the columns.
    std::vector<int> across(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            int most = 0;
            for (int dx = std::max(x - reach, 0); dx <= std::min(x + reach, width - 1); ++dx)
                most = std::max(most, qAlpha(row[dx]));
            across[std::size_t(y) * width + x] = most;
        }
    }
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(image.devicePixelRatio());
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int around = 0;
            for (int dy = std::max(y - reach, 0); dy <= std::min(y + reach, height - 1); ++dy)
                around = std::max(around, across[std::size_t(dy) * width + x]);
            // A near-black backing, opaque wherever there is ink close by.
            const int under = std::min(255, around * 2) * backingAlpha / 255;
            const int shade = backingShadeOf255 * under / 255;
            // The ink over it (premultiplied "source over").
            const QRgb ink = row[x];
            const int keep = 255 - qAlpha(ink);
            out[x] = qRgba(qRed(ink) + shade * keep / 255, qGreen(ink) + shade * keep / 255,
                qBlue(ink) + shade * keep / 255, qAlpha(ink) + under * keep / 255);
        }
    }
    return result;
}

QRect NotifierStatusItem::screenRect() const
{
    if (!m_clickedAt)
        return {};
    const QPoint at = *m_clickedAt;
    for (const QRect& dock : m_panels.otherDocks()) {
        const QRect panel = logicalRect(dock).first;
        if (!panel.contains(at))
            continue;
        // An icon as wide as the panel is high, or as high as a vertical panel is wide.
        if (panel.width() >= panel.height())
            return {at.x() - panel.height() / 2, panel.top(), panel.height(), panel.height()};
        return {panel.left(), at.y() - panel.width() / 2, panel.width(), panel.width()};
    }
    return {at - QPoint(1, 1), QSize(2, 2)};
}

QString NotifierStatusItem::idFor(const QString& name)
{
    // "Mireval 02 Mireval.Mod.cpu" → "mireval-02-mod-cpu": the list position first, so that ids
    // sort as the names do.
    QString id = name.toLower();
    id.replace(QStringLiteral("mireval."), QString());
    id.replace(u' ', u'-');
    id.replace(u'.', u'-');
    id.remove(QRegularExpression(QStringLiteral("[^a-z0-9-]")));
    return id;
}

void NotifierStatusItem::placeIcon(const QString& name)
{
    m_published->setIdentity(idFor(name), name);
    m_published->show();
}

void NotifierStatusItem::withdrawIcon()
{
    m_published->hide();
}

std::vector<StatusNotifierItem::MenuEntry> NotifierStatusItem::menuOf(
    const std::vector<StatusMenuEntry>& entries)
{
    std::vector<StatusNotifierItem::MenuEntry> menu;
    menu.reserve(entries.size());
    for (const StatusMenuEntry& entry : entries) {
        StatusNotifierItem::MenuEntry published;
        switch (entry.kind) {
        case StatusMenuEntry::Kind::action:
            published.kind = StatusNotifierItem::MenuEntry::Kind::action;
            break;
        case StatusMenuEntry::Kind::submenu:
            published.kind = StatusNotifierItem::MenuEntry::Kind::submenu;
            break;
        case StatusMenuEntry::Kind::separator:
            published.kind = StatusNotifierItem::MenuEntry::Kind::separator;
            break;
        }
        published.label = entry.title;
        published.enabled = entry.enabled;
        published.checked = entry.checked;
        published.key = entry.key;
        published.children = menuOf(entry.submenu);
        menu.push_back(std::move(published));
    }
    return menu;
}

void NotifierStatusItem::setMenu(const std::vector<StatusMenuEntry>& entries)
{
    // The entries' actions are always the latest; the hosts hear only of a change they show.
    m_entries = entries;
    m_published->setMenu(menuOf(entries));
}

void NotifierStatusItem::choose(const QList<int>& path)
{
    const std::vector<StatusMenuEntry>* level = &m_entries;
    const StatusMenuEntry* entry = nullptr;
    for (const int index : path) {
        if (index < 0 || std::size_t(index) >= level->size())
            return;
        entry = &(*level)[std::size_t(index)];
        level = &entry->submenu;
    }
    if (entry == nullptr || entry->kind != StatusMenuEntry::Kind::action || !entry->enabled || !entry->action)
        return;
    // The action may rebuild the menu and with it the entries.
    const std::function<void()> action = entry->action;
    action();
}

void NotifierStatusItem::checkPanel()
{
    // The panels are there before the icon: read them at once, and again as the host shows it.
    if (isIconShown())
        readPanel();
    TrayIcon::checkPanel();
}

bool NotifierStatusItem::readPanel()
{
    std::vector<QImage> shots;
    std::vector<QImage> clicked;
    for (const QRect& dock : m_panels.otherDocks()) {
        const auto [panel, screen] = logicalRect(dock);
        if (screen == nullptr || panel.isEmpty())
            continue;
        const QPoint local = panel.topLeft() - screen->geometry().topLeft();
        QImage shot = screen->grabWindow(0, local.x(), local.y(), panel.width(), panel.height()).toImage();
        // Once the icon was clicked, the panel under the pointer is the one that shows it.
        if (m_clickedAt && panel.contains(*m_clickedAt))
            clicked.push_back(shot);
        shots.push_back(std::move(shot));
    }
    // No panel window, yet the top of the screen is kept from windows: a bar the compositor
    // draws itself (GNOME's, whose tray extension shows the icons there). Its top rows tell its
    // colour; the desktop's preference does not (GNOME's bar stays dark in a light scheme).
    if (shots.empty()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen != nullptr && screen->availableGeometry().top() > screen->geometry().top()
            && !ownWindowAtTop(*screen))
            shots.push_back(
                screen->grabWindow(0, 0, 0, screen->geometry().width(), windowlessBarRows).toImage());
    }
    const std::optional<bool> dark = isDarkPanel(clicked.empty() ? shots : clicked);
    if (dark == m_panelDark)
        return dark.has_value();
    const bool before = isDarkMenuBar();
    m_panelDark = dark;
    // Drawn again for the other ink, or with the backing taken off or put on.
    if (isDarkMenuBar() != before || needsOutline() != m_shownOutline)
        emit appearanceChanged();
    return dark.has_value();
}

std::optional<bool> NotifierStatusItem::isDarkPanel(const std::vector<QImage>& docks)
{
    std::optional<bool> dark;
    for (const QImage& dock : docks) {
        QImage nothing(dock.size(), QImage::Format_ARGB32_Premultiplied);
        nothing.fill(Qt::transparent);
        const std::optional<bool> judged = isDarkBehind(dock, nothing);
        if (!judged)
            continue;
        if (dark && *dark != *judged)
            return std::nullopt;
        dark = judged;
    }
    return dark;
}

void NotifierStatusItem::onClicked(bool menuButton, QPoint hostPoint)
{
    qCDebug(statusAreaLog).noquote() << "clicked" << m_autosaveName;
    m_clickedAt = clickPoint(QCursor::pos(), hostPoint);
    reportClick(menuButton);
}

QPoint NotifierStatusItem::clickPoint(QPoint pointer, QPoint hostPoint) const
{
    // On a panel window the pointer is still where it clicked; hosts give its place in
    // coordinates of their own (device pixels, some none at all).
    for (const QRect& dock : m_panels.otherDocks())
        if (logicalRect(dock).first.contains(pointer))
            return pointer;
    // A panel that is no window of this display (a Wayland host beside XWayland) leaves the
    // pointer where the display saw it last: the host's point is the one to go by.
    if (!hostPoint.isNull()) {
        const QRect host = logicalRect(QRect(hostPoint, QSize(1, 1))).first;
        if (!host.isNull())
            return host.topLeft();
    }
    return pointer;
}
