#include "views/statusarea/NotifierStatusItem.h"

#include "platform/DesktopColorScheme.h"
#include "platform/DesktopPanels.h"
#include "views/statusarea/StatusMenuPopup.h"
#include "views/statusarea/TrayStatusItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

// Says which icon a status-notifier host reported a click on, as no window of the program shows
// where the host put it (QT_LOGGING_RULES="mireval.statusarea.debug=true").
Q_LOGGING_CATEGORY(statusAreaLog, "mireval.statusarea", QtInfoMsg)

namespace {

// How dark the outline is that makes light ink read on a light panel.
constexpr int outlineAlpha = 220;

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

} // namespace

NotifierStatusItem::NotifierStatusItem(QString autosaveName, const DesktopColorScheme& colorScheme,
    const DesktopPanels& panels, MenuSource menuSource, QObject* parent)
    : TrayIcon(std::move(autosaveName), colorScheme, parent)
    , m_panels(panels)
    , m_menuSource(std::move(menuSource))
{
    connect(&m_icon, &QSystemTrayIcon::activated, this, &NotifierStatusItem::onActivated);
    // The host asks for the menu's entries ahead of any click, and tells just before it shows
    // them, when they are brought up to date once more.
    if (m_menuSource)
        setMenu(m_menuSource());
    connect(&m_menu, &QMenu::aboutToShow, this, [this] {
        if (m_menuSource)
            setMenu(m_menuSource());
    });
    m_icon.setContextMenu(&m_menu);
}

NotifierStatusItem::~NotifierStatusItem()
{
    m_icon.hide();
    m_icon.setContextMenu(nullptr);
}

qreal NotifierStatusItem::ratioFor(int side) const
{
    return TrayStatusItem::fittingRatio(side, m_image.widthPt, m_screenRatio);
}

qreal NotifierStatusItem::devicePixelRatio() const
{
    return ratioFor(iconSides.front());
}

std::vector<qreal> NotifierStatusItem::alternativePixelRatios() const
{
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

bool NotifierStatusItem::needsOutline() const
{
    return !m_panelDark && m_colorScheme.preference() == DesktopColorScheme::Preference::none;
}

void NotifierStatusItem::updateIcon()
{
    m_shownOutline = needsOutline();
    m_icon.setIcon(iconOf(m_image, m_screenRatio, m_shownOutline));
}

QIcon NotifierStatusItem::iconOf(const StatusItemImage& image, qreal screenRatio, bool outline)
{
    QIcon icon;
    const auto add = [&](const QImage& drawn, int side) {
        icon.addPixmap(TrayStatusItem::fittedSquare(outline ? outlined(drawn) : drawn, side, screenRatio));
    };
    add(image.image, iconSides.front());
    for (std::size_t i = 0; i < image.alternatives.size() && i + 1 < iconSides.size(); ++i)
        add(image.alternatives[i], iconSides[i + 1]);
    return icon;
}

QImage NotifierStatusItem::outlined(const QImage& image)
{
    if (image.isNull())
        return image;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(image.devicePixelRatio());
    const int width = source.width();
    const int height = source.height();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The outline: the ink's coverage spread by one pixel, in black.
            int around = 0;
            for (int dy = std::max(y - 1, 0); dy <= std::min(y + 1, height - 1); ++dy) {
                const auto* near = reinterpret_cast<const QRgb*>(source.constScanLine(dy));
                for (int dx = std::max(x - 1, 0); dx <= std::min(x + 1, width - 1); ++dx)
                    around = std::max(around, qAlpha(near[dx]));
            }
            const int under = around * outlineAlpha / 255;
            // The ink over it (premultiplied "source over").
            const QRgb ink = row[x];
            const int keep = 255 - qAlpha(ink);
            out[x] = qRgba(qRed(ink), qGreen(ink), qBlue(ink), qAlpha(ink) + under * keep / 255);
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

void NotifierStatusItem::showIcon(const QString&)
{
    if (m_icon.isVisible())
        return;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_screenRatio = screen->devicePixelRatio();
    m_icon.show();
    checkPanel();
}

void NotifierStatusItem::setMenu(const std::vector<StatusMenuEntry>& entries)
{
    if (!m_menu.actions().isEmpty() && StatusMenuEntry::sameLook(entries, m_entries))
        return;
    // The same menu object throughout, so that the host keeps following it; its submenus and
    // key listeners go with the entries they served.
    for (QObject* child : m_menu.children()) {
        if (qobject_cast<QMenu*>(child) != nullptr || qobject_cast<QShortcut*>(child) != nullptr)
            child->deleteLater();
    }
    m_menu.clear();
    StatusMenuPopup::fill(m_menu, entries);
    m_entries = entries;
}

void NotifierStatusItem::checkPanel()
{
    // The panels are there before the icon: read them at once, and again as the host shows it.
    if (m_icon.isVisible())
        readPanel();
    TrayIcon::checkPanel();
}

void NotifierStatusItem::readPanel()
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
    const std::optional<bool> dark = isDarkPanel(clicked.empty() ? shots : clicked);
    if (dark == m_panelDark)
        return;
    const bool before = isDarkMenuBar();
    m_panelDark = dark;
    // Drawn again for the other ink, or with the outline taken off or put on.
    if (isDarkMenuBar() != before || needsOutline() != m_shownOutline)
        emit appearanceChanged();
}

std::optional<bool> NotifierStatusItem::isDarkPanel(const std::vector<QImage>& docks)
{
    std::optional<bool> dark;
    for (const QImage& dock : docks) {
        QImage nothing(dock.size(), QImage::Format_ARGB32_Premultiplied);
        nothing.fill(Qt::transparent);
        const std::optional<bool> judged = TrayStatusItem::isDarkBehind(dock, nothing);
        if (!judged)
            continue;
        if (dark && *dark != *judged)
            return std::nullopt;
        dark = judged;
    }
    return dark;
}

void NotifierStatusItem::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    qCDebug(statusAreaLog).noquote() << "clicked" << m_autosaveName;
    // The host passes the pointer's place on to Qt, which drops it; the pointer is still there.
    m_clickedAt = QCursor::pos();
    reportActivation(reason);
}
