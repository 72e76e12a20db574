/*
 * Replaces the status area and its items in tests: nothing is drawn, and the calls made are
 * recorded in public fields and counters. The bar owns its items and hands out plain pointers,
 * each good until its item is removed. A test plays the other side by pressing an item, placing
 * its length or calling the stored menu source.
 */
#pragma once

#include "menubar/StatusBar.h"
#include "menubar/StatusItem.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

// A status item that keeps what it was given and counts the length and image changes.
class FakeStatusItem final : public StatusItem {
public:
    explicit FakeStatusItem(QString name)
        : m_name(std::move(name))
    {
    }

    QString autosaveName() const override { return m_name; }
    qreal length() const override { return m_length; }
    void setLength(qreal points) override
    {
        // Setting the same length again counts too, so a test can see repeated writes.
        m_length = points;
        ++lengthWrites;
    }
    void setImage(const StatusItemImage& value) override
    {
        image = value;
        ++imageWrites;
    }
    void setToolTip(const QString& text) override { toolTip = text; }
    bool isDarkMenuBar() const override { return dark; }
    qreal devicePixelRatio() const override { return pixelRatio; }
    std::vector<qreal> alternativePixelRatios() const override { return alternatives; }
    QRect screenRect() const override { return {}; }

    // Sets the length as the status area itself might, without counting it.
    void placeLength(qreal points) { m_length = points; }
    void press(StatusItemClick click) { emit clicked(click); }

    StatusItemImage image;
    QString toolTip;
    bool dark = true;
    qreal pixelRatio = 2;
    std::vector<qreal> alternatives;
    int lengthWrites = 0;
    int imageWrites = 0;

private:
    QString m_name;
    // This starting value is not counted as a write.
    qreal m_length = variableLength;
};

// A status area that lays its items out left to right and keeps the last menu it was asked to open.
class FakeStatusBar final : public StatusBar {
public:
    StatusItem* addItem(const QString& autosaveName) override
    {
        ++additions;
        // New items go to the left: adding "a" and then "b" gives the names b, a. Since the vector
        // holds pointers, the shift does not move the items handed out earlier.
        items.insert(items.begin(), std::make_unique<FakeStatusItem>(autosaveName));
        return items.front().get();
    }

    void removeItem(StatusItem* item) override
    {
        // The call is counted even if the bar does not hold the item. Erasing a held one destroys
        // it.
        ++removals;
        std::erase_if(items, [item](const auto& own) { return own.get() == item; });
    }

    void popUpMenu(const std::vector<StatusMenuEntry>& entries, StatusItem& anchor) override
    {
        menu = entries;
        // Not cleared when the anchor item is removed, so after that it must not be followed.
        menuAnchor = &anchor;
    }

    void setMenuSource(std::function<std::vector<StatusMenuEntry>()> source) override
    {
        menuSource = std::move(source);
    }
    void menuChanged() override { ++menuChanges; }

    std::vector<QString> names() const
    {
        std::vector<QString> result;
        for (const auto& item : items)
            result.push_back(item->autosaveName());
        return result;
    }

    // Index 0 is the leftmost and newest item; an index out of range throws.
    FakeStatusItem& at(std::size_t index) { return *items.at(index); }

    std::vector<std::unique_ptr<FakeStatusItem>> items; // left to right
    int additions = 0;
    int removals = 0;
    // Stays empty until a menu is opened, which tells "not asked" from "asked with no entries".
    std::optional<std::vector<StatusMenuEntry>> menu;
    StatusItem* menuAnchor = nullptr;
    std::function<std::vector<StatusMenuEntry>()> menuSource;
    int menuChanges = 0;
};
