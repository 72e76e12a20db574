/*
 * Lays out the two texts beside the switch and keeps no on/off state of its own: isOn() and
 * setOn() go straight to the switch. User clicks are passed on as toggled().
 */
#include "views/preferences/PrefsToggleRow.h"

#include "views/preferences/PrefsSwitch.h"
#include "views/preferences/PrefsText.h"
#include "views/theme/KestroTheme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PrefsToggleRow::PrefsToggleRow(const QString& title, const QString& subtitle, bool isOn, QWidget* parent)
    : QWidget(parent)
    , m_switch(new PrefsSwitch(this))
    , m_subtitle(
          new PrefsText(subtitle, KestroTheme::roundedFont(10.5, QFont::Normal), &KestroTheme::textSecondary))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        new PrefsText(title, KestroTheme::roundedFont(12.5, QFont::Medium), &KestroTheme::textPrimary));
    texts->addWidget(m_subtitle);
    // The stretch gives the texts all spare width. Adding the layout also makes this row the
    // parent of both texts, which were created without one.
    row->addLayout(texts, 1);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    m_switch->setAccessibleName(title);
    m_switch->setChecked(isOn);
    // Listens to clicked, which setChecked() does not emit, so showing a held value through
    // setOn() is not announced as a user's change.
    connect(m_switch, &PrefsSwitch::clicked, this, [this](bool checked) { emit toggled(checked); });
}

bool PrefsToggleRow::isOn() const
{
    return m_switch->isChecked();
}

void PrefsToggleRow::setOn(bool on)
{
    m_switch->setChecked(on);
}

void PrefsToggleRow::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
}

QString PrefsToggleRow::subtitle() const
{
    return m_subtitle->text();
}
