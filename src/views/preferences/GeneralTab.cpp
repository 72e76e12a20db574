/*
 * Builds the general page from four cards: style, system integration, units and dashboard modules.
 * The switches, chips and pills wired here share one pattern: a user's action calls a setter on
 * the settings or the login manager, and a closure given to follow() sets the widget from the
 * value read back. The constructor connects the change signals of both objects to refresh(), so a
 * change made elsewhere is picked up by the same route as a click. Style cards, chips and pills
 * are obtained from the view, while the switch rows are created here.
 */
#include "views/preferences/GeneralTab.h"

#include "engine/LaunchAtLoginManager.h"
#include "models/AppSettings.h"
#include "views/preferences/CardTogglePill.h"
#include "views/preferences/PreferencesView.h"
#include "views/preferences/PrefsRowDivider.h"
#include "views/preferences/PrefsSectionCard.h"
#include "views/preferences/PrefsText.h"
#include "views/preferences/PrefsToggleRow.h"
#include "views/preferences/SelectableChip.h"
#include "views/preferences/VisualStyleCard.h"
#include "views/theme/KestroTheme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// A row label at the left, `trailing` at the right.
QHBoxLayout* labelRow(const QString& label, QLayout* trailing)
{
    // The row has no parent yet; the caller must add it to a layout, which then takes ownership.
    // The stretch between label and trailing layout pushes the latter to the right edge.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new PrefsText(label, KestroTheme::roundedFont(12.5, QFont::Medium),
        &KestroTheme::textPrimary, PrefsText::Lines::one));
    row->addStretch(1);
    row->addLayout(trailing);
    return row;
}

QHBoxLayout* chipRow()
{
    auto* chips = new QHBoxLayout;
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    return chips;
}

} // namespace

GeneralTab::GeneralTab(
    PreferencesView& view, AppSettings& settings, LaunchAtLoginManager& launchAtLogin, QWidget* parent)
    : PrefsTabPage(parent)
    , m_view(view)
    , m_settings(settings)
    , m_launchAtLogin(launchAtLogin)
{
    // The order of these calls is the order of the cards on the page. They come before the
    // connections, so no refresh arrives through those while the cards are half built.
    stack().addWidget(styleCard());
    stack().addWidget(systemCard());
    stack().addWidget(unitsCard());
    stack().addWidget(cardsCard());
    connect(&m_settings, &AppSettings::changed, this, &PrefsTabPage::refresh);
    connect(&m_launchAtLogin, &LaunchAtLoginManager::isEnabledChanged, this, &PrefsTabPage::refresh);
    connect(&m_launchAtLogin, &LaunchAtLoginManager::statusMessageChanged, this, &PrefsTabPage::refresh);
}

QString GeneralTab::loginSubtitle(const std::optional<QString>& statusMessage)
{
    // The standing explanation appears only when there is no message at all; a message that is
    // present but empty would be shown as it is.
    return statusMessage.value_or(QStringLiteral("开机后自动常驻顶部菜单栏，无需手动打开"));
}

QWidget* GeneralTab::styleCard()
{
    auto* card = new PrefsSectionCard(
        QStringLiteral("面板风格与明暗主题"), QStringLiteral("paintbrush.fill"), PastelTone::purple);
    card->content().setSpacing(12);
    auto* styles = new QHBoxLayout;
    styles->setSpacing(10);
    styles->addWidget(
        m_view.visualStyleCard(DashboardVisualStyle::cleanPills, QStringLiteral("纯白画布 + 糖果胶囊"),
            QStringLiteral("奶白通透底 + 5 色柔彩胶囊（推荐）"), PastelTone::blue));
    styles->addWidget(
        m_view.visualStyleCard(DashboardVisualStyle::pastelCards, QStringLiteral("全糖果柔色卡片"),
            QStringLiteral("整张卡片粉彩底色铺满 · 活泼明快"), PastelTone::purple));
    card->content().addLayout(styles);
    card->content().addWidget(new PrefsRowDivider);
    auto* chips = chipRow();
    // One chip is made for each appearance. Nothing groups them here: they act as alternatives
    // because each compares the same setting with its own value, so choosing one deselects the
    // rest on the next refresh.
    for (const AppAppearance appearance : allCases<AppAppearance>()) {
        SelectableChip* chip = m_view.selectableChip(title(appearance), false, PastelTone::purple, false,
            [this, appearance] { m_settings.setAppearance(appearance); });
        follow(chip, [this, chip, appearance] { chip->setSelected(m_settings.appearance() == appearance); });
        chips->addWidget(chip);
    }
    card->content().addLayout(labelRow(QStringLiteral("界面明暗模式"), chips));
    return card;
}

QWidget* GeneralTab::systemCard()
{
    auto* card = new PrefsSectionCard(
        QStringLiteral("系统集成与启动"), QStringLiteral("power.circle.fill"), PastelTone::blue);
    m_loginRow = new PrefsToggleRow(QStringLiteral("登录桌面时自动启动"),
        loginSubtitle(m_launchAtLogin.statusMessage()), m_launchAtLogin.isEnabled());
    // The switch asks; what it shows afterwards is what the manager reports.
    connect(m_loginRow, &PrefsToggleRow::toggled, this, [this](bool on) {
        m_launchAtLogin.setEnabled(on);
        // Refreshes even when the manager signals nothing. If the request leaves the login state
        // as it was, the switch the user has just moved would otherwise go on showing the wrong
        // position.
        refresh();
    });
    follow(m_loginRow, [this] {
        m_loginRow->setOn(m_launchAtLogin.isEnabled());
        m_loginRow->setSubtitle(loginSubtitle(m_launchAtLogin.statusMessage()));
    });
    card->content().addWidget(m_loginRow);
    card->content().addWidget(new PrefsRowDivider);
    m_dockRow = new PrefsToggleRow(QStringLiteral("在任务栏中显示图标"),
        QStringLiteral("关闭后仅常驻顶部状态栏，保持任务栏整洁"), m_settings.showDockIcon());
    // No explicit refresh here, unlike the login switch: the settings' changed signal is what
    // brings the row up to date.
    connect(m_dockRow, &PrefsToggleRow::toggled, this, [this](bool on) { m_settings.setShowDockIcon(on); });
    follow(m_dockRow, [this] { m_dockRow->setOn(m_settings.showDockIcon()); });
    card->content().addWidget(m_dockRow);
    return card;
}

QWidget* GeneralTab::unitsCard()
{
    auto* card
        = new PrefsSectionCard(QStringLiteral("计量单位"), QStringLiteral("ruler.fill"), PastelTone::green);
    card->content().setSpacing(10);
    auto* temperature = chipRow();
    for (const TemperatureUnit unit : allCases<TemperatureUnit>()) {
        SelectableChip* chip = m_view.selectableChip(title(unit), false, PastelTone::green, false,
            [this, unit] { m_settings.setTemperatureUnit(unit); });
        follow(chip, [this, chip, unit] { chip->setSelected(m_settings.temperatureUnit() == unit); });
        temperature->addWidget(chip);
    }
    card->content().addLayout(labelRow(QStringLiteral("温度显示单位"), temperature));
    card->content().addWidget(new PrefsRowDivider);
    auto* speed = chipRow();
    // The flag is the value for networkSpeedInBits: false selects bytes, true selects bits.
    const std::pair<QString, bool> speeds[] = {
        {QStringLiteral("字节 (MB/s · KB/s)"), false},
        {QStringLiteral("比特 (Mbps · Kbps)"), true},
    };
    for (const auto& [label, bits] : speeds) {
        // The flag is copied into each closure by an init capture. The array is local and gone
        // when this method returns, and a structured binding cannot be captured directly before
        // C++20.
        SelectableChip* chip = m_view.selectableChip(label, false, PastelTone::blue, false,
            [this, bits = bits] { m_settings.setNetworkSpeedInBits(bits); });
        follow(
            chip, [this, chip, bits = bits] { chip->setSelected(m_settings.networkSpeedInBits() == bits); });
        speed->addWidget(chip);
    }
    card->content().addLayout(labelRow(QStringLiteral("网速计量单位"), speed));
    return card;
}

QWidget* GeneralTab::cardsCard()
{
    auto* card = new PrefsSectionCard(
        QStringLiteral("主面板扩展模块显隐"), QStringLiteral("rectangle.stack.fill"), PastelTone::orange);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(8);
    // Pairs each pill's look with the getter and setter of its setting, so a single loop wires
    // them and a further module needs only another entry in the array.
    struct Pill {
        QString title;
        QString icon;
        PastelTone tone;
        bool (AppSettings::*get)() const;
        void (AppSettings::*set)(bool);
    };
    const Pill pills[] = {
        {QStringLiteral("GPU 图形处理器"), QStringLiteral("display"), PastelTone::purple,
            &AppSettings::showGPUCard, &AppSettings::setShowGPUCard},
        {QStringLiteral("网络速率卡片"), QStringLiteral("paperplane.fill"), PastelTone::blue,
            &AppSettings::showNetworkCard, &AppSettings::setShowNetworkCard},
        {QStringLiteral("磁盘存储与 I/O"), QStringLiteral("internaldrive.fill"), PastelTone::blue,
            &AppSettings::showDiskCard, &AppSettings::setShowDiskCard},
        {QStringLiteral("电池健康与功率"), QStringLiteral("battery.100percent"), PastelTone::green,
            &AppSettings::showBatteryCard, &AppSettings::setShowBatteryCard},
    };
    int index = 0;
    for (const Pill& p : pills) {
        // The member pointers are copied out of p because the closures outlive the local array;
        // capturing p by reference would leave them dangling.
        CardTogglePill* pill = m_view.cardTogglePill(p.title, p.icon, p.tone, (m_settings.*p.get)(),
            [this, set = p.set](bool on) { (m_settings.*set)(on); });
        follow(pill, [this, pill, get = p.get] { pill->setOn((m_settings.*get)()); });
        // Fills two columns row by row: index 2 goes to row 1, column 0, and index 3 to row 1,
        // column 1.
        grid->addWidget(pill, index / 2, index % 2);
        ++index;
    }
    card->content().addLayout(grid);
    return card;
}
